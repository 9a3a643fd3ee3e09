#pragma once

// Result codes of the spreadsheet library: 1 for success, negative codes for failures.
constexpr int xlsOK = 1;
constexpr int xlsTextReplaced = 2; // saved, but BIFF5 texts had characters the code page cannot hold: '?'
constexpr int xlsRecordsLeftOut = 3; // saved without what the file cannot hold (TXLSLeftOut says what)
constexpr int xlsFail = -1;        // general failure, also a read past the end of record data
constexpr int xlsCannotCreateFile = -2;   // the compound file could not be created at the path
constexpr int xlsCannotCreateMemory = -3; // the memory compound file could not be created
constexpr int xlsNoFileOrVersion = -4;    // save without a remembered file name or version
constexpr int xlsTooManyFormats = -5;     // a new format (XF) beyond what the file holds was refused
constexpr int xlsRowsBeyondVersion = -6;  // a sheet uses rows the file version cannot hold (BIFF5)

// Reading workbooks.
constexpr int xlsNoWorkbook = -3;   // no workbook in the file or stream (the value of xlsCannotCreateMemory)
constexpr int xlsEndsInSheet = 100; // the stream ended inside a sheet

// Reading protected workbooks.
constexpr int xlsFilepassShort = -1001;          // the FILEPASS record is too short for its scheme
constexpr int xlsUnknownEncryption = -1002;      // the FILEPASS record names an unknown scheme
constexpr int xlsPasswordNeeded = -1003;         // the default password does not fit, none was given
constexpr int xlsPasswordTooLong = -1004;        // longer than the scheme allows
constexpr int xlsWrongPassword = -1005;          // the password does not fit the verifier
constexpr int xlsEncryptionNotSupported = -1006; // a CryptoAPI cipher or hash other than RC4 and SHA-1

// What a save that returned xlsRecordsLeftOut left out of the file.
struct TXLSLeftOut {
    int records = 0;  // records too long for the file version, which could not go on in CONTINUE records
    int formulas = 0; // formula cells written as their values: tokens the file cannot hold
    int texts = 0;    // cell texts cut to the characters a cell holds in the file version

    bool Any() const { return records > 0 || formulas > 0 || texts > 0; }
    TXLSLeftOut& operator+=(const TXLSLeftOut& other)
    {
        records += other.records;
        formulas += other.formulas;
        texts += other.texts;
        return *this;
    }
    bool operator==(const TXLSLeftOut&) const = default;
};

// A short English text naming a result code ("unknown result" for codes nobody defined).
const char* XLSResultText(int code);
