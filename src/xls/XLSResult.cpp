/*
 * Maps a result code to a fixed English phrase; the caller gets a string literal that needs no
 * freeing, even for unlisted codes.
 */
#include "XLSResult.h"

const char* XLSResultText(int code)
{
    switch (code) {
    case xlsOK:
        return "success";
    case xlsFail:
        return "failure";
    case xlsCannotCreateFile:
        return "the file could not be created";
    case xlsCannotCreateMemory:
        return "the memory file could not be created";
    case xlsNoFileOrVersion:
        return "no file name or version to save to";
    default:
        return "unknown result";
    }
}
