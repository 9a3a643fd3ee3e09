#pragma once

// Result codes of the compound-file storage. Success is 1, like everywhere in the
// spreadsheet library; failures are negative and stay clear of the library's other codes.

namespace xls::cfb {

enum CfbResult : int {
    CfbOk = 1,
    CfbNotCompoundFile = -1101, // no compound-file signature, or a header of no known version
    CfbCorrupt = -1102,         // broken structure: bad sector id, chain cycle, bad link or size
    CfbTruncated = -1103,       // the file ends before data that its tables point to
    CfbNotFound = -1104,        // no element of that name and kind
    CfbInvalidName = -1105,     // empty, longer than 31 characters, or holding / \ : !
    CfbReadOnly = -1106,        // a change to a storage opened for reading or already committed
    CfbFileError = -1107,       // the file could not be opened, created, written or renamed
    CfbTooLarge = -1108,        // beyond what the format or this implementation can hold
    CfbInvalidArgument = -1109, // a closed handle, a seek before the start
    CfbNoMemory = -1110,        // an allocation failed
    CfbReleased = -1111,        // the root storage of this element was released
};

// A short English text for a result code, for messages and logs.
const char* cfbResultText(int code);

} // namespace xls::cfb
