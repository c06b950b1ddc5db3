// Damaged input to the audio and LPCM stream parsers: random bytes and valid
// frames with random bytes written over them, in packets of several sizes.
// No parser may assert, ask for more than its buffer or ask for nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACLATMEltStreamParser.h"
#include "audio/ac3/AC3EltStreamParser.h"
#include "audio/dts/DTSEltStreamParser.h"
#include "mpeg/lpcm/MPEG_PS_PCM_EltStreamParser.h"
#include "mpeg/lpcm/MPEG_TS_PCM_EltStreamParser.h"
#include "tests/support/AudioEsFrames.h"
#include "tests/support/EltStreamFeed.h"
#include "tests/support/LogCapture.h"

namespace {

// Kinds 0 to 3 each give whole frames for one compressed-audio parser. Any other kind gives a DVD
// LPCM header followed by two transport-stream LPCM frames, and both LPCM parsers are run on that
// mixture.
EsBytes Seeds(int aKind) {
    EsBytes bytes;
    switch (aKind) {
        case 0:
            for (int i = 0; i < 4; ++i) Append(bytes, AdtsFrame(AdtsForm()));
            break;
        case 1:
            for (int i = 0; i < 4; ++i) Append(bytes, LoasFrame(LatmElement(LatmConfig())));
            break;
        case 2:
            Append(bytes, Ac3Frame(Ac3Form(), 1536));
            Append(bytes, Eac3Frame(Eac3Form()));
            break;
        case 3: {
            DtsCoreForm core;
            core.mFsize = 255;
            Append(bytes, DtsCoreFrame(core));
            DtsSubstreamForm form;
            form.mAssets[0].mData = DtsComponent(0x41A29547, 16, 64);
            Append(bytes, DtsSubstream(form));
            Append(bytes, DtsCoreFrame(core));
            break;
        }
        default:
            Append(bytes, DvdLpcmHeader(0x01));
            Append(bytes, TsLpcmFrame(8, 3, 1, 1));
            Append(bytes, TsLpcmFrame(8, 3, 1, 1));
            break;
    }
    return bytes;
}

// Each round starts from a fresh copy of the seed, so damage does not pile up. Every third round
// drops the copy for 0 to 2999 random bytes; the others overwrite 1 to 8 positions and keep the
// length. Packets are 1 to 200 bytes long, never 0.
template <typename T>
void Damage(std::mt19937& aRandom, const EsBytes& aSeed) {
    for (int round = 0; round < 300; ++round) {
        EsBytes bytes = aSeed;
        if (round % 3 == 0) {
            bytes.assign(aRandom() % 3000, 0);
            for (uint8_t& b : bytes) b = static_cast<uint8_t>(aRandom());
        } else {
            // The emptiness check guards the modulo below against a division by zero.
            for (int n = 1 + aRandom() % 8; n > 0 && !bytes.empty(); --n)
                bytes[aRandom() % bytes.size()] = static_cast<uint8_t>(aRandom());
        }
        LogCapture log;
        EltOutcome outcome = FeedPackets<T>(bytes, 1 + aRandom() % 200);
        // Any of the three outcomes will do, since damage may spare a usable header or ruin them
        // all.
        ASSERT_GE(outcome.mStatus, 0);
        ASSERT_LE(outcome.mStatus, 2);
        // The message is built only on failure, when a record was found, so front() has something
        // to return.
        ASSERT_FALSE(log.Contains("Assertion failed")) << log.Records().front().mText;
        ASSERT_FALSE(log.Contains("exceeds the"));
        ASSERT_FALSE(log.Contains("asked for no data"));
    }
}

TEST(AudioEltStreamDamage, NoAssertionNoOversizedRequest) {
    // A fixed seed makes the runs repeatable. The one generator passes through all six calls, so
    // reordering them, or changing the number of draws in one, changes the input of those after
    // it.
    std::mt19937 random(20261224);
    Damage<AACADTSEltStreamParser>(random, Seeds(0));
    Damage<AACLATMEltStreamParser>(random, Seeds(1));
    Damage<AC3EltStreamParser>(random, Seeds(2));
    Damage<DTSEltStreamParser>(random, Seeds(3));
    Damage<MPEG_PS_PCM_EltStreamParser>(random, Seeds(4));
    Damage<MPEG_TS_PCM_EltStreamParser>(random, Seeds(4));
}

}  // namespace
