// A fixed-size work buffer, released with its owner. Check IsValid(): the
// allocation can fail on the device.
#pragma once

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

class QV_EXPORT qvDataBuffer {
  public:
    explicit qvDataBuffer(uint32 aSize);
    ~qvDataBuffer();
    qvDataBuffer(const qvDataBuffer&) = delete;
    qvDataBuffer& operator=(const qvDataBuffer&) = delete;

    bool IsValid() const { return mData != nullptr; }
    uint8* GetData() { return mData; }
    const uint8* GetData() const { return mData; }
    uint32 GetSize() const { return mData ? mSize : 0; }

  private:
    uint8* mData;
    uint32 mSize;
};
