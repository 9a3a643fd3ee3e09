/*
 * Maps a result code to a fixed English text in one switch, so callers can log a failure without a
 * table of their own.
 */
#include "xls/cfb/CfbResult.h"

namespace xls::cfb {

const char* cfbResultText(int code)
{
    switch (code) {
    case CfbOk:
        return "success";
    case CfbNotCompoundFile:
        return "not a compound file";
    case CfbCorrupt:
        return "compound file is corrupt";
    case CfbTruncated:
        return "compound file is truncated";
    case CfbNotFound:
        return "no such element";
    case CfbInvalidName:
        return "invalid element name";
    case CfbReadOnly:
        return "storage is read-only";
    case CfbFileError:
        return "file cannot be accessed";
    case CfbTooLarge:
        return "too large for a compound file";
    case CfbInvalidArgument:
        return "invalid argument";
    case CfbNoMemory:
        return "out of memory";
    case CfbReleased:
        return "storage was released";
    // Any code without a case lands here, 0 included, so the result is never null and can go
    // straight into a message.
    default:
        return "unknown result";
    }
}

} // namespace xls::cfb
