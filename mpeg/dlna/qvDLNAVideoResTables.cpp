// Allowed resolutions of the DLNA MPEG transport stream profiles: width,
// height, display aspect ratio and frame rate, one row per combination, each
// list ended by a row of width 0. A row whose aspect ratio or frame rate is 0
// accepts any. The interlace flag is informative: it takes no part in
// matching, so a 59.94 interlaced row also admits 59.94 progressive media.
// Rows are grouped by size and aspect ratio; their order within a
// list carries no meaning.
#include "mpeg/dlna/qvDLNAProfileConstraints.h"

namespace {

// Display aspect ratios as the stored floats.
constexpr float kAspect_Any = 0.0f;
constexpr float kAspect_1 = 1.0f;
constexpr float kAspect_4_3 = 1.3333334f;
constexpr float kAspect_16_9 = 1.7777778f;
constexpr float kAspect_2_2 = 2.2f;
constexpr float kAspect_11_9 = 1.2222222f;
constexpr float kAspect_17_18 = 0.9444444f;
constexpr float kAspect_5_6 = 0.8333333f;

constexpr bool kP = false;  // progressive
constexpr bool kI = true;   // interlaced

}  // namespace

// clang-format off

const qv_DLNA_video_res_t kDLNAVideoRes_Any[0 + 1] = {
    {0, 0, 0, 0, kP},
};
const qv_DLNA_video_res_t kDLNAVideoRes_MPEG1[6 + 1] = {
    // 352x288 any: 25i 25p
    {352, 288, kAspect_Any, 25.0f, kI},
    {352, 288, kAspect_Any, 25.0f, kP},
    // 352x240 any: 29.97i 23.976i 29.97p 23.976p
    {352, 240, kAspect_Any, 29.97f, kI},
    {352, 240, kAspect_Any, 23.976f, kI},
    {352, 240, kAspect_Any, 29.97f, kP},
    {352, 240, kAspect_Any, 23.976f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_KO[18 + 1] = {
    // 704x480 16/9: 29.97p 30p 23.976p 24p 59.94i 60i
    {704, 480, kAspect_16_9, 29.97f, kP},
    {704, 480, kAspect_16_9, 30.0f, kP},
    {704, 480, kAspect_16_9, 23.976f, kP},
    {704, 480, kAspect_16_9, 24.0f, kP},
    {704, 480, kAspect_16_9, 59.94f, kI},
    {704, 480, kAspect_16_9, 60.0f, kI},
    // 704x480 4/3: 29.97p 30p 23.976p 24p 59.94i 60i
    {704, 480, kAspect_4_3, 29.97f, kP},
    {704, 480, kAspect_4_3, 30.0f, kP},
    {704, 480, kAspect_4_3, 23.976f, kP},
    {704, 480, kAspect_4_3, 24.0f, kP},
    {704, 480, kAspect_4_3, 59.94f, kI},
    {704, 480, kAspect_4_3, 60.0f, kI},
    // 640x480 4/3: 29.97p 30p 23.976p 24p 59.94i 60i
    {640, 480, kAspect_4_3, 29.97f, kP},
    {640, 480, kAspect_4_3, 30.0f, kP},
    {640, 480, kAspect_4_3, 23.976f, kP},
    {640, 480, kAspect_4_3, 24.0f, kP},
    {640, 480, kAspect_4_3, 59.94f, kI},
    {640, 480, kAspect_4_3, 60.0f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_KO[10 + 1] = {
    // 1920x1080 16/9: 59.94i 60i
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    {1920, 1080, kAspect_16_9, 60.0f, kI},
    // 1280x720 16/9: 59.94p 60p
    {1280, 720, kAspect_16_9, 59.94f, kP},
    {1280, 720, kAspect_16_9, 60.0f, kP},
    // 704x480 16/9: 59.94p 60p
    {704, 480, kAspect_16_9, 59.94f, kP},
    {704, 480, kAspect_16_9, 60.0f, kP},
    // 704x480 4/3: 59.94p 60p
    {704, 480, kAspect_4_3, 59.94f, kP},
    {704, 480, kAspect_4_3, 60.0f, kP},
    // 640x480 4/3: 59.94p 60p
    {640, 480, kAspect_4_3, 59.94f, kP},
    {640, 480, kAspect_4_3, 60.0f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_NA[84 + 1] = {
    // 1920x1080 1: 60i 59.94i 30p 29.97p 24p 23.976p
    {1920, 1080, kAspect_1, 60.0f, kI},
    {1920, 1080, kAspect_1, 59.94f, kI},
    {1920, 1080, kAspect_1, 30.0f, kP},
    {1920, 1080, kAspect_1, 29.97f, kP},
    {1920, 1080, kAspect_1, 24.0f, kP},
    {1920, 1080, kAspect_1, 23.976f, kP},
    // 1920x1080 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {1920, 1080, kAspect_16_9, 60.0f, kI},
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    {1920, 1080, kAspect_16_9, 30.0f, kP},
    {1920, 1080, kAspect_16_9, 29.97f, kP},
    {1920, 1080, kAspect_16_9, 24.0f, kP},
    {1920, 1080, kAspect_16_9, 23.976f, kP},
    // 1440x1080 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {1440, 1080, kAspect_16_9, 60.0f, kI},
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    {1440, 1080, kAspect_16_9, 30.0f, kP},
    {1440, 1080, kAspect_16_9, 29.97f, kP},
    {1440, 1080, kAspect_16_9, 24.0f, kP},
    {1440, 1080, kAspect_16_9, 23.976f, kP},
    // 1280x720 1: 60p 59.94p 30p 29.97p 24p 23.976p
    {1280, 720, kAspect_1, 60.0f, kP},
    {1280, 720, kAspect_1, 59.94f, kP},
    {1280, 720, kAspect_1, 30.0f, kP},
    {1280, 720, kAspect_1, 29.97f, kP},
    {1280, 720, kAspect_1, 24.0f, kP},
    {1280, 720, kAspect_1, 23.976f, kP},
    // 1280x720 16/9: 60p 59.94p 30p 29.97p 24p 23.976p
    {1280, 720, kAspect_16_9, 60.0f, kP},
    {1280, 720, kAspect_16_9, 59.94f, kP},
    {1280, 720, kAspect_16_9, 30.0f, kP},
    {1280, 720, kAspect_16_9, 29.97f, kP},
    {1280, 720, kAspect_16_9, 24.0f, kP},
    {1280, 720, kAspect_16_9, 23.976f, kP},
    // 720x480 4/3: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {720, 480, kAspect_4_3, 60.0f, kP},
    {720, 480, kAspect_4_3, 59.94f, kP},
    {720, 480, kAspect_4_3, 60.0f, kI},
    {720, 480, kAspect_4_3, 59.94f, kI},
    {720, 480, kAspect_4_3, 30.0f, kP},
    {720, 480, kAspect_4_3, 29.97f, kP},
    {720, 480, kAspect_4_3, 24.0f, kP},
    {720, 480, kAspect_4_3, 23.976f, kP},
    // 720x480 16/9: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {720, 480, kAspect_16_9, 60.0f, kP},
    {720, 480, kAspect_16_9, 59.94f, kP},
    {720, 480, kAspect_16_9, 60.0f, kI},
    {720, 480, kAspect_16_9, 59.94f, kI},
    {720, 480, kAspect_16_9, 30.0f, kP},
    {720, 480, kAspect_16_9, 29.97f, kP},
    {720, 480, kAspect_16_9, 24.0f, kP},
    {720, 480, kAspect_16_9, 23.976f, kP},
    // 704x480 4/3: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {704, 480, kAspect_4_3, 60.0f, kP},
    {704, 480, kAspect_4_3, 59.94f, kP},
    {704, 480, kAspect_4_3, 60.0f, kI},
    {704, 480, kAspect_4_3, 59.94f, kI},
    {704, 480, kAspect_4_3, 30.0f, kP},
    {704, 480, kAspect_4_3, 29.97f, kP},
    {704, 480, kAspect_4_3, 24.0f, kP},
    {704, 480, kAspect_4_3, 23.976f, kP},
    // 704x480 16/9: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {704, 480, kAspect_16_9, 60.0f, kP},
    {704, 480, kAspect_16_9, 59.94f, kP},
    {704, 480, kAspect_16_9, 60.0f, kI},
    {704, 480, kAspect_16_9, 59.94f, kI},
    {704, 480, kAspect_16_9, 30.0f, kP},
    {704, 480, kAspect_16_9, 29.97f, kP},
    {704, 480, kAspect_16_9, 24.0f, kP},
    {704, 480, kAspect_16_9, 23.976f, kP},
    // 640x480 1: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {640, 480, kAspect_1, 60.0f, kP},
    {640, 480, kAspect_1, 59.94f, kP},
    {640, 480, kAspect_1, 60.0f, kI},
    {640, 480, kAspect_1, 59.94f, kI},
    {640, 480, kAspect_1, 30.0f, kP},
    {640, 480, kAspect_1, 29.97f, kP},
    {640, 480, kAspect_1, 24.0f, kP},
    {640, 480, kAspect_1, 23.976f, kP},
    // 640x480 4/3: 60p 59.94p 60i 59.94i 30p 29.97p 24p 23.976p
    {640, 480, kAspect_4_3, 60.0f, kP},
    {640, 480, kAspect_4_3, 59.94f, kP},
    {640, 480, kAspect_4_3, 60.0f, kI},
    {640, 480, kAspect_4_3, 59.94f, kI},
    {640, 480, kAspect_4_3, 30.0f, kP},
    {640, 480, kAspect_4_3, 29.97f, kP},
    {640, 480, kAspect_4_3, 24.0f, kP},
    {640, 480, kAspect_4_3, 23.976f, kP},
    // 544x480 4/3: 59.94i 23.976p
    {544, 480, kAspect_4_3, 59.94f, kI},
    {544, 480, kAspect_4_3, 23.976f, kP},
    // 528x480 4/3: 59.94i 23.976p
    {528, 480, kAspect_4_3, 59.94f, kI},
    {528, 480, kAspect_4_3, 23.976f, kP},
    // 352x480 4/3: 59.94i 23.976p
    {352, 480, kAspect_4_3, 59.94f, kI},
    {352, 480, kAspect_4_3, 23.976f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_NA[40 + 1] = {
    // 720x480 16/9: 29.97p 59.94i
    {720, 480, kAspect_16_9, 29.97f, kP},
    {720, 480, kAspect_16_9, 59.94f, kI},
    // 720x480 4/3: 29.97p 59.94i
    {720, 480, kAspect_4_3, 29.97f, kP},
    {720, 480, kAspect_4_3, 59.94f, kI},
    // 704x480 16/9: 59.94i 60i 29.97p 30p 23.976p 24p
    {704, 480, kAspect_16_9, 59.94f, kI},
    {704, 480, kAspect_16_9, 60.0f, kI},
    {704, 480, kAspect_16_9, 29.97f, kP},
    {704, 480, kAspect_16_9, 30.0f, kP},
    {704, 480, kAspect_16_9, 23.976f, kP},
    {704, 480, kAspect_16_9, 24.0f, kP},
    // 704x480 4/3: 59.94i 60i 29.97p 30p 23.976p 24p
    {704, 480, kAspect_4_3, 59.94f, kI},
    {704, 480, kAspect_4_3, 60.0f, kI},
    {704, 480, kAspect_4_3, 29.97f, kP},
    {704, 480, kAspect_4_3, 30.0f, kP},
    {704, 480, kAspect_4_3, 23.976f, kP},
    {704, 480, kAspect_4_3, 24.0f, kP},
    // 640x480 4/3: 59.94i 60i 29.97p 30p 23.976p 24p
    {640, 480, kAspect_4_3, 59.94f, kI},
    {640, 480, kAspect_4_3, 60.0f, kI},
    {640, 480, kAspect_4_3, 29.97f, kP},
    {640, 480, kAspect_4_3, 30.0f, kP},
    {640, 480, kAspect_4_3, 23.976f, kP},
    {640, 480, kAspect_4_3, 24.0f, kP},
    // 640x480 1: 59.94i 60i 29.97p 30p 23.976p 24p
    {640, 480, kAspect_1, 59.94f, kI},
    {640, 480, kAspect_1, 60.0f, kI},
    {640, 480, kAspect_1, 29.97f, kP},
    {640, 480, kAspect_1, 30.0f, kP},
    {640, 480, kAspect_1, 23.976f, kP},
    {640, 480, kAspect_1, 24.0f, kP},
    // 544x480 16/9: 59.94i 29.97p
    {544, 480, kAspect_16_9, 59.94f, kI},
    {544, 480, kAspect_16_9, 29.97f, kP},
    // 544x480 4/3: 29.97p 59.94i
    {544, 480, kAspect_4_3, 29.97f, kP},
    {544, 480, kAspect_4_3, 59.94f, kI},
    // 480x480 16/9: 59.94i 29.97p
    {480, 480, kAspect_16_9, 59.94f, kI},
    {480, 480, kAspect_16_9, 29.97f, kP},
    // 480x480 4/3: 29.97p 59.94i
    {480, 480, kAspect_4_3, 29.97f, kP},
    {480, 480, kAspect_4_3, 59.94f, kI},
    // 352x480 16/9: 59.94i 29.97p
    {352, 480, kAspect_16_9, 59.94f, kI},
    {352, 480, kAspect_16_9, 29.97f, kP},
    // 352x480 4/3: 29.97p 59.94i
    {352, 480, kAspect_4_3, 29.97f, kP},
    {352, 480, kAspect_4_3, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_NA_ATSC[8 + 1] = {
    // 704x480 16/9: 59.94p 60p
    {704, 480, kAspect_16_9, 59.94f, kP},
    {704, 480, kAspect_16_9, 60.0f, kP},
    // 704x480 4/3: 59.94p 60p
    {704, 480, kAspect_4_3, 59.94f, kP},
    {704, 480, kAspect_4_3, 60.0f, kP},
    // 640x480 4/3: 59.94p 60p
    {640, 480, kAspect_4_3, 59.94f, kP},
    {640, 480, kAspect_4_3, 60.0f, kP},
    // 640x480 1: 59.94p 60p
    {640, 480, kAspect_1, 59.94f, kP},
    {640, 480, kAspect_1, 60.0f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_NA[36 + 1] = {
    // 1920x1080 16/9: 59.94i 60i 29.97p 30p 23.976p 24p
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    {1920, 1080, kAspect_16_9, 60.0f, kI},
    {1920, 1080, kAspect_16_9, 29.97f, kP},
    {1920, 1080, kAspect_16_9, 30.0f, kP},
    {1920, 1080, kAspect_16_9, 23.976f, kP},
    {1920, 1080, kAspect_16_9, 24.0f, kP},
    // 1920x1080 1: 59.94i 60i 29.97p 30p 23.976p 24p
    {1920, 1080, kAspect_1, 59.94f, kI},
    {1920, 1080, kAspect_1, 60.0f, kI},
    {1920, 1080, kAspect_1, 29.97f, kP},
    {1920, 1080, kAspect_1, 30.0f, kP},
    {1920, 1080, kAspect_1, 23.976f, kP},
    {1920, 1080, kAspect_1, 24.0f, kP},
    // 1280x720 16/9: 59.94p 60p 29.97p 30p 23.976p 24p
    {1280, 720, kAspect_16_9, 59.94f, kP},
    {1280, 720, kAspect_16_9, 60.0f, kP},
    {1280, 720, kAspect_16_9, 29.97f, kP},
    {1280, 720, kAspect_16_9, 30.0f, kP},
    {1280, 720, kAspect_16_9, 23.976f, kP},
    {1280, 720, kAspect_16_9, 24.0f, kP},
    // 1280x720 1: 59.94p 60p 29.97p 30p 23.976p 24p
    {1280, 720, kAspect_1, 59.94f, kP},
    {1280, 720, kAspect_1, 60.0f, kP},
    {1280, 720, kAspect_1, 29.97f, kP},
    {1280, 720, kAspect_1, 30.0f, kP},
    {1280, 720, kAspect_1, 23.976f, kP},
    {1280, 720, kAspect_1, 24.0f, kP},
    // 1440x1080 16/9: 29.97p 30p 23.976p 24p 59.94i 60i
    {1440, 1080, kAspect_16_9, 29.97f, kP},
    {1440, 1080, kAspect_16_9, 30.0f, kP},
    {1440, 1080, kAspect_16_9, 23.976f, kP},
    {1440, 1080, kAspect_16_9, 24.0f, kP},
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    {1440, 1080, kAspect_16_9, 60.0f, kI},
    // 1280x1080 16/9: 29.97p 30p 23.976p 24p 59.94i 60i
    {1280, 1080, kAspect_16_9, 29.97f, kP},
    {1280, 1080, kAspect_16_9, 30.0f, kP},
    {1280, 1080, kAspect_16_9, 23.976f, kP},
    {1280, 1080, kAspect_16_9, 24.0f, kP},
    {1280, 1080, kAspect_16_9, 59.94f, kI},
    {1280, 1080, kAspect_16_9, 60.0f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_EU[25 + 1] = {
    // 720x576 2.2: 50i
    {720, 576, kAspect_2_2, 50.0f, kI},
    // 544x576 2.2: 50i
    {544, 576, kAspect_2_2, 50.0f, kI},
    // 480x576 2.2: 50i
    {480, 576, kAspect_2_2, 50.0f, kI},
    // 352x576 2.2: 50i
    {352, 576, kAspect_2_2, 50.0f, kI},
    // 352x288 2.2: 50i
    {352, 288, kAspect_2_2, 50.0f, kI},
    // 720x576 16/9: 50i
    {720, 576, kAspect_16_9, 50.0f, kI},
    // 544x576 16/9: 50i
    {544, 576, kAspect_16_9, 50.0f, kI},
    // 480x576 16/9: 50i
    {480, 576, kAspect_16_9, 50.0f, kI},
    // 352x576 16/9: 50i
    {352, 576, kAspect_16_9, 50.0f, kI},
    // 352x288 16/9: 50i
    {352, 288, kAspect_16_9, 50.0f, kI},
    // 720x576 4/3: 50i
    {720, 576, kAspect_4_3, 50.0f, kI},
    // 544x576 4/3: 50i
    {544, 576, kAspect_4_3, 50.0f, kI},
    // 480x576 4/3: 50i
    {480, 576, kAspect_4_3, 50.0f, kI},
    // 352x576 4/3: 50i
    {352, 576, kAspect_4_3, 50.0f, kI},
    // 352x288 4/3: 50i
    {352, 288, kAspect_4_3, 50.0f, kI},
    // Progressive 25 frames/s at each size, 16/9 and 4/3 (gupnp-dlna's
    // MPEG_TS_SD_EU takes its EU_FPS, 25/1, at each of them).
    {720, 576, kAspect_16_9, 25.0f, kP},
    {544, 576, kAspect_16_9, 25.0f, kP},
    {480, 576, kAspect_16_9, 25.0f, kP},
    {352, 576, kAspect_16_9, 25.0f, kP},
    {352, 288, kAspect_16_9, 25.0f, kP},
    {720, 576, kAspect_4_3, 25.0f, kP},
    {544, 576, kAspect_4_3, 25.0f, kP},
    {480, 576, kAspect_4_3, 25.0f, kP},
    {352, 576, kAspect_4_3, 25.0f, kP},
    {352, 288, kAspect_4_3, 25.0f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_MP_LL[4 + 1] = {
    // 352x288 16/9: 30i 30p
    {352, 288, kAspect_16_9, 30.0f, kI},
    {352, 288, kAspect_16_9, 30.0f, kP},
    // 352x288 4/3: 30i 30p
    {352, 288, kAspect_4_3, 30.0f, kI},
    {352, 288, kAspect_4_3, 30.0f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_JP[6 + 1] = {
    // 720x480 16/9: 59.94i
    {720, 480, kAspect_16_9, 59.94f, kI},
    // 720x480 4/3: 59.94i
    {720, 480, kAspect_4_3, 59.94f, kI},
    // 544x480 16/9: 59.94i
    {544, 480, kAspect_16_9, 59.94f, kI},
    // 544x480 4/3: 59.94i
    {544, 480, kAspect_4_3, 59.94f, kI},
    // 480x480 16/9: 59.94i
    {480, 480, kAspect_16_9, 59.94f, kI},
    // 480x480 4/3: 59.94i
    {480, 480, kAspect_4_3, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_JP_H_14[2 + 1] = {
    // 720x480 16/9: 59.94i
    {720, 480, kAspect_16_9, 59.94f, kI},
    // 720x480 4/3: 59.94i
    {720, 480, kAspect_4_3, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_JP_HL[6 + 1] = {
    // 1920x1080 16/9: 59.94i
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    // 1440x1080 16/9: 59.94i
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    // 1280x720 16/9: 59.94p
    {1280, 720, kAspect_16_9, 59.94f, kP},
    // 1920x1080 4/3: 59.94i
    {1920, 1080, kAspect_4_3, 59.94f, kI},
    // 1440x1080 4/3: 59.94i
    {1440, 1080, kAspect_4_3, 59.94f, kI},
    // 1280x720 4/3: 59.94p
    {1280, 720, kAspect_4_3, 59.94f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_50[10 + 1] = {
    // 720x576 16/9: 50i
    {720, 576, kAspect_16_9, 50.0f, kI},
    // 544x576 16/9: 50i
    {544, 576, kAspect_16_9, 50.0f, kI},
    // 480x576 16/9: 50i
    {480, 576, kAspect_16_9, 50.0f, kI},
    // 352x576 16/9: 50i
    {352, 576, kAspect_16_9, 50.0f, kI},
    // 352x288 16/9: 50i
    {352, 288, kAspect_16_9, 50.0f, kI},
    // 720x576 4/3: 50i
    {720, 576, kAspect_4_3, 50.0f, kI},
    // 544x576 4/3: 50i
    {544, 576, kAspect_4_3, 50.0f, kI},
    // 480x576 4/3: 50i
    {480, 576, kAspect_4_3, 50.0f, kI},
    // 352x576 4/3: 50i
    {352, 576, kAspect_4_3, 50.0f, kI},
    // 352x288 4/3: 50i
    {352, 288, kAspect_4_3, 50.0f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_SD_60[12 + 1] = {
    // 720x480 16/9: 59.94i
    {720, 480, kAspect_16_9, 59.94f, kI},
    // 704x480 16/9: 59.94i
    {704, 480, kAspect_16_9, 59.94f, kI},
    // 544x480 16/9: 59.94i
    {544, 480, kAspect_16_9, 59.94f, kI},
    // 480x480 16/9: 59.94i
    {480, 480, kAspect_16_9, 59.94f, kI},
    // 352x480 16/9: 59.94i
    {352, 480, kAspect_16_9, 59.94f, kI},
    // 352x240 16/9: 59.94i
    {352, 240, kAspect_16_9, 59.94f, kI},
    // 720x480 4/3: 59.94i
    {720, 480, kAspect_4_3, 59.94f, kI},
    // 704x480 4/3: 59.94i
    {704, 480, kAspect_4_3, 59.94f, kI},
    // 544x480 4/3: 59.94i
    {544, 480, kAspect_4_3, 59.94f, kI},
    // 480x480 4/3: 59.94i
    {480, 480, kAspect_4_3, 59.94f, kI},
    // 352x480 4/3: 59.94i
    {352, 480, kAspect_4_3, 59.94f, kI},
    // 352x240 4/3: 59.94i
    {352, 240, kAspect_4_3, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_50[1 + 1] = {
    // 1440x1080 16/9: 50i
    {1440, 1080, kAspect_16_9, 50.0f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_60[1 + 1] = {
    // 1440x1080 16/9: 59.94i
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_X_50[2 + 1] = {
    // 1440x1080 16/9: 50i
    {1440, 1080, kAspect_16_9, 50.0f, kI},
    // 1920x1080 16/9: 50i
    {1920, 1080, kAspect_16_9, 50.0f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_MPEG_TS_HD_X_60[2 + 1] = {
    // 1440x1080 16/9: 59.94i
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    // 1920x1080 16/9: 59.94i
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_AVC_TS_EU[27 + 1] = {
    // 1920x1080 16/9: 50i 25p
    {1920, 1080, kAspect_16_9, 50.0f, kI},
    {1920, 1080, kAspect_16_9, 25.0f, kP},
    // 1440x1080 16/9: 50i 25p
    {1440, 1080, kAspect_16_9, 50.0f, kI},
    {1440, 1080, kAspect_16_9, 25.0f, kP},
    // 1280x720 16/9: 50p 50i 25p
    {1280, 720, kAspect_16_9, 50.0f, kP},
    {1280, 720, kAspect_16_9, 50.0f, kI},
    {1280, 720, kAspect_16_9, 25.0f, kP},
    // 960x720 16/9: 50i 25p
    {960, 720, kAspect_16_9, 50.0f, kI},
    {960, 720, kAspect_16_9, 25.0f, kP},
    // 720x576 16/9: 50i 25p
    {720, 576, kAspect_16_9, 50.0f, kI},
    {720, 576, kAspect_16_9, 25.0f, kP},
    // 720x576 4/3: 50i 25p
    {720, 576, kAspect_4_3, 50.0f, kI},
    {720, 576, kAspect_4_3, 25.0f, kP},
    // 704x576 16/9: 50i 25p
    {704, 576, kAspect_16_9, 50.0f, kI},
    {704, 576, kAspect_16_9, 25.0f, kP},
    // 704x576 11/9: 50i 25p
    {704, 576, kAspect_11_9, 50.0f, kI},
    {704, 576, kAspect_11_9, 25.0f, kP},
    // 704x576 4/3: 50i 25p
    {704, 576, kAspect_4_3, 50.0f, kI},
    {704, 576, kAspect_4_3, 25.0f, kP},
    // 544x576 17/18: 50i 25p
    {544, 576, kAspect_17_18, 50.0f, kI},
    {544, 576, kAspect_17_18, 25.0f, kP},
    // 544x576 4/3: 50i 25p
    {544, 576, kAspect_4_3, 50.0f, kI},
    {544, 576, kAspect_4_3, 25.0f, kP},
    // 480x576 5/6: 50i 25p
    {480, 576, kAspect_5_6, 50.0f, kI},
    {480, 576, kAspect_5_6, 25.0f, kP},
    // 480x576 4/3: 50i 25p
    {480, 576, kAspect_4_3, 50.0f, kI},
    {480, 576, kAspect_4_3, 25.0f, kP},
    {0, 0, 0, 0, kP},
};

const qv_DLNA_video_res_t kDLNAVideoRes_AVC_TS_NA[57 + 1] = {
    // 1920x1080 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {1920, 1080, kAspect_16_9, 60.0f, kI},
    {1920, 1080, kAspect_16_9, 59.94f, kI},
    {1920, 1080, kAspect_16_9, 30.0f, kP},
    {1920, 1080, kAspect_16_9, 29.97f, kP},
    {1920, 1080, kAspect_16_9, 24.0f, kP},
    {1920, 1080, kAspect_16_9, 23.976f, kP},
    // 1440x1080 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {1440, 1080, kAspect_16_9, 60.0f, kI},
    {1440, 1080, kAspect_16_9, 59.94f, kI},
    {1440, 1080, kAspect_16_9, 30.0f, kP},
    {1440, 1080, kAspect_16_9, 29.97f, kP},
    {1440, 1080, kAspect_16_9, 24.0f, kP},
    {1440, 1080, kAspect_16_9, 23.976f, kP},
    // 1280x720 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {1280, 720, kAspect_16_9, 60.0f, kI},
    {1280, 720, kAspect_16_9, 59.94f, kI},
    {1280, 720, kAspect_16_9, 30.0f, kP},
    {1280, 720, kAspect_16_9, 29.97f, kP},
    {1280, 720, kAspect_16_9, 24.0f, kP},
    {1280, 720, kAspect_16_9, 23.976f, kP},
    // 720x480 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {720, 480, kAspect_16_9, 60.0f, kI},
    {720, 480, kAspect_16_9, 59.94f, kI},
    {720, 480, kAspect_16_9, 30.0f, kP},
    {720, 480, kAspect_16_9, 29.97f, kP},
    {720, 480, kAspect_16_9, 24.0f, kP},
    {720, 480, kAspect_16_9, 23.976f, kP},
    // 704x480 16/9: 60i 59.94i 30p 29.97p 24p 23.976p
    {704, 480, kAspect_16_9, 60.0f, kI},
    {704, 480, kAspect_16_9, 59.94f, kI},
    {704, 480, kAspect_16_9, 30.0f, kP},
    {704, 480, kAspect_16_9, 29.97f, kP},
    {704, 480, kAspect_16_9, 24.0f, kP},
    {704, 480, kAspect_16_9, 23.976f, kP},
    // 720x480 4/3: 60i 59.94i 30p 29.97p 24p 23.976p
    {720, 480, kAspect_4_3, 60.0f, kI},
    {720, 480, kAspect_4_3, 59.94f, kI},
    {720, 480, kAspect_4_3, 30.0f, kP},
    {720, 480, kAspect_4_3, 29.97f, kP},
    {720, 480, kAspect_4_3, 24.0f, kP},
    {720, 480, kAspect_4_3, 23.976f, kP},
    // 704x480 4/3: 60i 59.94i 30p 29.97p 24p 23.976p
    {704, 480, kAspect_4_3, 60.0f, kI},
    {704, 480, kAspect_4_3, 59.94f, kI},
    {704, 480, kAspect_4_3, 30.0f, kP},
    {704, 480, kAspect_4_3, 29.97f, kP},
    {704, 480, kAspect_4_3, 24.0f, kP},
    {704, 480, kAspect_4_3, 23.976f, kP},
    // 640x480 4/3: 60i 59.94i 30p 29.97p 24p 23.976p
    {640, 480, kAspect_4_3, 60.0f, kI},
    {640, 480, kAspect_4_3, 59.94f, kI},
    {640, 480, kAspect_4_3, 30.0f, kP},
    {640, 480, kAspect_4_3, 29.97f, kP},
    {640, 480, kAspect_4_3, 24.0f, kP},
    {640, 480, kAspect_4_3, 23.976f, kP},
    // 544x480 4/3: 59.94i 29.97p 23.976p
    {544, 480, kAspect_4_3, 59.94f, kI},
    {544, 480, kAspect_4_3, 29.97f, kP},
    {544, 480, kAspect_4_3, 23.976f, kP},
    // 528x480 4/3: 59.94i 29.97p 23.976p
    {528, 480, kAspect_4_3, 59.94f, kI},
    {528, 480, kAspect_4_3, 29.97f, kP},
    {528, 480, kAspect_4_3, 23.976f, kP},
    // 352x480 4/3: 59.94i 29.97p 23.976p
    {352, 480, kAspect_4_3, 59.94f, kI},
    {352, 480, kAspect_4_3, 29.97f, kP},
    {352, 480, kAspect_4_3, 23.976f, kP},
    {0, 0, 0, 0, kP},
};

// clang-format on
