/*
 * Allocates a zero-filled buffer without throwing; size 0 still takes one byte.
 */
#include "platform/util/qvDataBuffer.h"

#include <new>

qvDataBuffer::qvDataBuffer(uint32 aSize)
    : mData(new (std::nothrow) uint8[aSize == 0 ? 1 : aSize]()), mSize(aSize) {}

qvDataBuffer::~qvDataBuffer() {
    delete[] mData;
}
