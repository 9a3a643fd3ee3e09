/*
 * Names the 16-bit ids that open the records of a BIFF stream, and gives the largest record bodies
 * written for BIFF8 and BIFF5. These are plain constants with no code of their own; being
 * constexpr at namespace scope they have internal linkage, so many sources can include the header
 * without clashing definitions. An id has to be compared in full, since low bytes repeat:
 * DIMENSIONS (0x0200) and HLINKTOOLTIP (0x0800) both end in 00.
 */
#pragma once

#include <cstdint>

// BIFF record ids, one table for the whole library.
namespace rid {
// Carries on the body of the record before it, so its bytes mean nothing alone; TXLSPieceReader
// takes both bodies in order.
constexpr std::uint16_t CONTINUE = 0x003C;
constexpr std::uint16_t FONT = 0x0031;
constexpr std::uint16_t FORMAT = 0x041E;
constexpr std::uint16_t XF = 0x00E0;
constexpr std::uint16_t STYLE = 0x0293;
constexpr std::uint16_t SST = 0x00FC;
constexpr std::uint16_t EXTSST = 0x00FF;
// Workbook globals, sheets and cells.
constexpr std::uint16_t BOF = 0x0809;
// The underscore keeps the name clear of EOF, a macro of cstdio that the preprocessor would
// replace even inside this namespace.
constexpr std::uint16_t EOF_ = 0x000A;
constexpr std::uint16_t CODEPAGE = 0x0042;
constexpr std::uint16_t DSF = 0x0161;
constexpr std::uint16_t EXTERNCOUNT = 0x0016;
constexpr std::uint16_t EXTERNSHEET = 0x0017;
constexpr std::uint16_t NAME = 0x0018;
constexpr std::uint16_t WINDOW1 = 0x003D;
constexpr std::uint16_t BACKUP = 0x0040;
// Tells whether day serials count from 1900 or from 1904, so the same cell number can mean dates
// four years apart.
constexpr std::uint16_t DATEMODE = 0x0022;
constexpr std::uint16_t PRECISION = 0x000E;
constexpr std::uint16_t REFMODE = 0x000F;
constexpr std::uint16_t FNGROUPCOUNT = 0x009C;
constexpr std::uint16_t PROTECT = 0x0012;
constexpr std::uint16_t PASSWORD = 0x0013;
constexpr std::uint16_t BOOKBOOL = 0x00DA;
constexpr std::uint16_t PALETTE = 0x0092;
constexpr std::uint16_t USESELFS = 0x0160;
constexpr std::uint16_t COUNTRY = 0x008C;
constexpr std::uint16_t RECALCID = 0x01C1;
constexpr std::uint16_t SUPBOOK = 0x01AE;
constexpr std::uint16_t EXTERNNAME = 0x0023;
constexpr std::uint16_t XCT = 0x0059;
constexpr std::uint16_t CRN = 0x005A;
constexpr std::uint16_t BOUNDSHEET = 0x0085;
constexpr std::uint16_t CALCMODE = 0x000D;
constexpr std::uint16_t CALCCOUNT = 0x000C;
constexpr std::uint16_t ITERATION = 0x0011;
constexpr std::uint16_t DELTA = 0x0010;
constexpr std::uint16_t SAVERECALC = 0x005F;
constexpr std::uint16_t DEFCOLWIDTH = 0x0055;
constexpr std::uint16_t COLINFO = 0x007D;
constexpr std::uint16_t DEFAULTROWHEIGHT = 0x0225;
constexpr std::uint16_t STANDARDWIDTH = 0x0099;
constexpr std::uint16_t PRINTHEADERS = 0x002A;
constexpr std::uint16_t PRINTGRIDLINES = 0x002B;
constexpr std::uint16_t GRIDSET = 0x0082;
constexpr std::uint16_t GUTS = 0x0080;
constexpr std::uint16_t WSBOOL = 0x0081;
constexpr std::uint16_t HORIZONTALPAGEBREAKS = 0x001B;
constexpr std::uint16_t VERTICALPAGEBREAKS = 0x001A;
constexpr std::uint16_t SETUP = 0x00A1;
constexpr std::uint16_t SCENPROTECT = 0x00DD;
constexpr std::uint16_t OBJPROTECT = 0x0063;
constexpr std::uint16_t DIMENSIONS = 0x0200;
constexpr std::uint16_t INDEX = 0x020B;
constexpr std::uint16_t BOTTOMMARGIN = 0x0029;
constexpr std::uint16_t TOPMARGIN = 0x0028;
constexpr std::uint16_t RIGHTMARGIN = 0x0027;
constexpr std::uint16_t LEFTMARGIN = 0x0026;
constexpr std::uint16_t VCENTER = 0x0084;
constexpr std::uint16_t HCENTER = 0x0083;
constexpr std::uint16_t FOOTER = 0x0015;
constexpr std::uint16_t HEADER = 0x0014;
constexpr std::uint16_t WINDOW2 = 0x023E;
constexpr std::uint16_t SCL = 0x00A0;
constexpr std::uint16_t PANE = 0x0041;
constexpr std::uint16_t SELECTION = 0x001D;
constexpr std::uint16_t FEATHEADR = 0x0867;
constexpr std::uint16_t OBPROJ = 0x00D3;
constexpr std::uint16_t CODENAME = 0x01BA;
constexpr std::uint16_t ROW = 0x0208;
constexpr std::uint16_t DBCELL = 0x00D7;
constexpr std::uint16_t BLANK = 0x0201;
constexpr std::uint16_t MULBLANK = 0x00BE;
constexpr std::uint16_t NUMBER = 0x0203;
// A number packed into four bytes; a value that does not fit this form needs NUMBER with its full
// eight-byte double.
constexpr std::uint16_t RK = 0x027E;
constexpr std::uint16_t MULRK = 0x00BD;
// Holds an index into the strings of SST, not the text, so reordering that table changes what such
// cells show.
constexpr std::uint16_t LABELSST = 0x00FD;
constexpr std::uint16_t LABEL = 0x0204;
constexpr std::uint16_t BOOLERR = 0x0205;
constexpr std::uint16_t MERGECELLS = 0x00E5;
constexpr std::uint16_t FORMULA = 0x0006;
// Brings the text result of a FORMULA record that came earlier, so it must not be moved ahead of
// it.
constexpr std::uint16_t STRING = 0x0207;
constexpr std::uint16_t ARRAY = 0x0221;
constexpr std::uint16_t TABLE = 0x0236;
// Drawing layer and kept charts.
constexpr std::uint16_t NOTE = 0x001C;
constexpr std::uint16_t OBJ = 0x005D;
constexpr std::uint16_t MSODRAWINGGROUP = 0x00EB;
constexpr std::uint16_t MSODRAWING = 0x00EC;
constexpr std::uint16_t TXO = 0x01B6;
constexpr std::uint16_t BRAI = 0x1051;
constexpr std::uint16_t FONTX = 0x1026;
constexpr std::uint16_t ALRUNS = 0x1050;
constexpr std::uint16_t FBI = 0x1060;
// Sheet features: autofilter, conditional formats, validations, hyperlinks.
constexpr std::uint16_t FILTERMODE = 0x009B;
constexpr std::uint16_t AUTOFILTERINFO = 0x009D;
constexpr std::uint16_t AUTOFILTER = 0x009E;
constexpr std::uint16_t CONDFMT = 0x01B0;
constexpr std::uint16_t CF = 0x01B1;
constexpr std::uint16_t DVAL = 0x01B2;
constexpr std::uint16_t HLINK = 0x01B8;
constexpr std::uint16_t DV = 0x01BE;
constexpr std::uint16_t HLINKTOOLTIP = 0x0800;
} // namespace rid

// Largest record body the writers produce for BIFF8 (BIFF5: 2080).
constexpr std::uint16_t biff8MaxRecordData = 8224;
// Both limits count the body without the four header bytes. A body of 20000 bytes takes three
// records under the BIFF8 limit (8224 + 8224 + 3552) and ten under this one (nine of 2080, then
// 1280).
constexpr std::uint16_t biff5MaxRecordData = 2080;
