// Writes a workbook for the resave checks: names of several kinds, a note, a merged area, a protected
// sheet with outline summaries above and left, dates and a time, and formulas with error constants.
// java -cp poi.jar:... PoiResaveBook OUT

import java.io.FileOutputStream;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;
import org.apache.poi.ss.util.CellRangeAddress;

public class PoiResaveBook {
    public static void main(String[] args) throws Exception {
        try (HSSFWorkbook book = new HSSFWorkbook()) {
            HSSFSheet data = book.createSheet("Data");
            HSSFSheet other = book.createSheet("Other's");
            HSSFSheet tokens = book.createSheet("Tokens");
            CellStyle date = book.createCellStyle();
            date.setDataFormat(book.createDataFormat().getFormat("yyyy-mm-dd"));
            CellStyle time = book.createCellStyle();
            time.setDataFormat(book.createDataFormat().getFormat("hh:mm:ss"));
            Name total = book.createName(); total.setNameName("Total"); total.setRefersToFormula("Data!$A$1");
            Name block = book.createName(); block.setNameName("Block"); block.setRefersToFormula("Data!$A$1:$C$3");
            Name rate = book.createName(); rate.setNameName("Rate"); rate.setRefersToFormula("0.19");
            Name local = book.createName(); local.setNameName("Local"); local.setSheetIndex(1); local.setRefersToFormula("'Other''s'!$A$1");
            Name both = book.createName(); both.setNameName("Both"); both.setRefersToFormula("Data!$A$1,Data!$C$1");
            Name dotted = book.createName(); dotted.setNameName("Tax.Rat"); dotted.setRefersToFormula("Data!$A$1");
            HSSFRow r0 = data.createRow(0);
            r0.createCell(0).setCellValue(2);
            HSSFCell d = r0.createCell(1); d.setCellValue(43890.0); d.setCellStyle(date);
            HSSFCell t = r0.createCell(2); t.setCellValue(0.999988425925926); t.setCellStyle(time);
            HSSFCell e = r0.createCell(3); e.setCellValue(-1460.0); e.setCellStyle(date);
            r0.createCell(4).setCellValue("two\nlines");
            HSSFRow r1 = data.createRow(1);
            r1.createCell(0).setCellValue("merged");
            data.addMergedRegion(new CellRangeAddress(1, 2, 0, 1));
            r1.createCell(3).setCellFormula("Total*2");
            r1.createCell(4).setCellFormula("SUM('Other''s'!A1)");
            HSSFPatriarch draw = data.createDrawingPatriarch();
            Comment note = draw.createCellComment(new HSSFClientAnchor(0, 0, 0, 0, (short) 3, 3, (short) 5, 6));
            note.setString(new HSSFRichTextString("A note from POI"));
            note.setAuthor("poi");
            r0.getCell(0).setCellComment(note);
            data.protectSheet("secret");
            data.setRowSumsBelow(false);
            data.setRowSumsRight(false);
            other.createRow(0).createCell(0).setCellValue(7);
            other.getRow(0).createCell(1).setCellFormula("Data!A1+A1");
            HSSFRow k = tokens.createRow(0);
            k.createCell(0).setCellValue(3);
            k.createCell(1).setCellFormula("IF(A1>0,#N/A,2)");
            k.createCell(2).setCellFormula("IF(A1>5,#DIV/0!,#REF!)");
            k.createCell(3).setCellFormula("ISNA(#N/A)");
            book.setPrintArea(0, "$A$1:$C$3");
            try (FileOutputStream out = new FileOutputStream(args[0])) { book.write(out); }
        }
    }
}
