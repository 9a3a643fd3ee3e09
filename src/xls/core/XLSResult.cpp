/*
 * Turns the library's numeric result codes into short English texts through one switch. Codes of
 * the compound-file layer are handed on to that layer's own function, and the rest end as "unknown
 * result".
 */
#include "xls/core/XLSResult.h"

#include "xls/cfb/CfbResult.h"

const char* XLSResultText(int code)
{
    switch (code) {
    case xlsOK:
        return "success";
    case xlsTextReplaced:
        return "saved; characters the code page cannot hold were written as '?'";
    case xlsRecordsLeftOut:
        return "saved without what the file cannot hold: records, formulas or the ends of texts";
    case xlsFail:
        return "failure";
    case xlsCannotCreateFile:
        return "the file could not be created";
    // xlsNoWorkbook has the same value, -3, and a switch cannot hold a value twice, so both names
    // lead to this text.
    case xlsCannotCreateMemory:
        return "the memory file could not be created";
    case xlsNoFileOrVersion:
        return "no file name or version to save to";
    case xlsTooManyFormats:
        return "too many cell formats for the file";
    case xlsRowsBeyondVersion:
        return "a sheet uses rows the file version cannot hold";
    case xlsFilepassShort:
        return "the encryption record is too short";
    case xlsUnknownEncryption:
        return "unknown encryption";
    case xlsPasswordNeeded:
        return "the workbook is protected with a password";
    case xlsPasswordTooLong:
        return "the password is too long";
    case xlsWrongPassword:
        return "wrong password";
    case xlsEncryptionNotSupported:
        return "the workbook's encryption is not supported";
    default:
        // Both ends belong to the range: -1101 and -1111 are passed on, -1100 and -1112 are not.
        return code >= -1111 && code <= -1101 ? xls::cfb::cfbResultText(code) : "unknown result";
    }
}
