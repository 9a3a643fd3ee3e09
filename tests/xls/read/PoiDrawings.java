// Writes a workbook of drawings with Apache POI's HSSF, and prints what POI reads of the drawings of a
// workbook.
// java -cp poi.jar:... PoiDrawings write PNG OUT
//     sheet "Edges": four pictures of the PNG, the first two with every corner on a cell edge, the third
//         with its bottom-right corner just before one (offsets 1023 and 255), the fourth with its
//         corners inside cells; sheet "Mac": three metafile pictures of their own; sheet "Filter", the
//         last: a table A1:E6 with an autofilter (five drop-down arrows) and a note at G2.
// java -cp poi.jar:... PoiDrawings dump FILE...
//     for several files a line "file NAME" before each; a line per shape of each sheet's drawing, in
//     the drawing's order, groups entered: "picture", "combo", "comment" or the class name, the
//     sheet, the anchor (col1 dx1 row1 dy1 col2 dx2 row2 dy2), then for a picture the type and length
//     of its data ("no data" when it has none), for a note its cell ("without cell" when it has no
//     NOTE record) and text; then a line per picture of the workbook's store: type, length, MD5 of
//     the data.

import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.MessageDigest;

import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.Workbook;
import org.apache.poi.ss.util.CellRangeAddress;

public class PoiDrawings {
    // A metafile of its header and the end record; the byte at 17 tells the three apart.
    static byte[] metafile(int tag) {
        byte[] wmf = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
        wmf[17] = (byte) tag;
        return wmf;
    }

    static void picture(HSSFPatriarch draw, int index, int dx1, int dy1, int dx2, int dy2, int col1, int row1,
                        int col2, int row2) {
        draw.createPicture(new HSSFClientAnchor(dx1, dy1, dx2, dy2, (short) col1, row1, (short) col2, row2), index);
    }

    static void write(String png, String out) throws Exception {
        try (HSSFWorkbook book = new HSSFWorkbook()) {
            HSSFSheet edges = book.createSheet("Edges");
            edges.createRow(0).createCell(0).setCellValue("pictures");
            int blue = book.addPicture(Files.readAllBytes(Paths.get(png)), Workbook.PICTURE_TYPE_PNG);
            HSSFPatriarch draw = edges.createDrawingPatriarch();
            picture(draw, blue, 0, 0, 0, 0, 7, 1, 9, 5);
            picture(draw, blue, 0, 0, 0, 0, 1, 8, 3, 12);
            picture(draw, blue, 100, 50, 1023, 255, 1, 14, 3, 17);
            picture(draw, blue, 512, 128, 512, 128, 5, 14, 7, 18);

            HSSFSheet mac = book.createSheet("Mac");
            HSSFPatriarch pictures = mac.createDrawingPatriarch();
            for (int i = 0; i < 3; ++i)
                picture(pictures, book.addPicture(metafile(i + 1), Workbook.PICTURE_TYPE_WMF), 0, 0, 0, 0, 1,
                        1 + 4 * i, 3, 4 + 4 * i);

            HSSFSheet filter = book.createSheet("Filter");
            for (int r = 0; r < 6; ++r) {
                HSSFRow row = filter.createRow(r);
                for (int c = 0; c < 5; ++c) {
                    if (r == 0)
                        row.createCell(c).setCellValue(String.valueOf((char) ('a' + c)));
                    else
                        row.createCell(c).setCellValue(r * 10 + c);
                }
            }
            filter.setAutoFilter(new CellRangeAddress(0, 5, 0, 4));
            HSSFPatriarch notes = filter.createDrawingPatriarch();
            HSSFComment note = notes.createCellComment(new HSSFClientAnchor(0, 0, 0, 0, (short) 7, 0, (short) 9, 4));
            note.setString(new HSSFRichTextString("beside the filter"));
            note.setAuthor("poi");
            filter.getRow(1).createCell(6).setCellComment(note);

            try (FileOutputStream stream = new FileOutputStream(out)) {
                book.write(stream);
            }
        }
    }

    static String anchor(HSSFShape shape) {
        if (!(shape.getAnchor() instanceof HSSFClientAnchor))
            return "child anchor";
        HSSFClientAnchor a = (HSSFClientAnchor) shape.getAnchor();
        return a.getCol1() + " " + a.getDx1() + " " + a.getRow1() + " " + a.getDy1() + " " + a.getCol2() + " " +
            a.getDx2() + " " + a.getRow2() + " " + a.getDy2();
    }

    static void shapes(String sheet, Iterable<HSSFShape> shapes) {
        for (HSSFShape shape : shapes) {
            if (shape instanceof HSSFShapeGroup) {
                shapes(sheet, ((HSSFShapeGroup) shape).getChildren());
            } else if (shape instanceof HSSFPicture) {
                String data;
                try {
                    HSSFPictureData picture = ((HSSFPicture) shape).getPictureData();
                    data = picture == null ? "no data" : picture.getFormat() + " " + picture.getData().length;
                } catch (RuntimeException e) {
                    data = "no data (" + e.getClass().getSimpleName() + ")";
                }
                System.out.println("picture " + sheet + " " + anchor(shape) + " " + data);
            } else if (shape instanceof HSSFCombobox) {
                System.out.println("combo " + sheet + " " + anchor(shape));
            } else if (shape instanceof HSSFComment) {
                HSSFComment note = (HSSFComment) shape;
                String cell;
                try {
                    cell = note.getRow() + " " + note.getColumn();
                } catch (RuntimeException e) {
                    cell = "without cell";
                }
                System.out.println("comment " + sheet + " " + cell + " " + note.getString().getString());
            } else {
                System.out.println(shape.getClass().getSimpleName() + " " + sheet + " " + anchor(shape));
            }
        }
    }

    static void dump(String file) throws Exception {
        try (FileInputStream in = new FileInputStream(file); HSSFWorkbook book = new HSSFWorkbook(in)) {
            for (int s = 0; s < book.getNumberOfSheets(); ++s) {
                HSSFSheet sheet = book.getSheetAt(s);
                HSSFPatriarch draw = sheet.getDrawingPatriarch();
                if (draw != null)
                    shapes(sheet.getSheetName(), draw.getChildren());
            }
            for (HSSFPictureData picture : book.getAllPictures()) {
                StringBuilder md5 = new StringBuilder();
                for (byte b : MessageDigest.getInstance("MD5").digest(picture.getData()))
                    md5.append(String.format("%02x", b));
                System.out.println("store " + picture.getFormat() + " " + picture.getData().length + " " + md5);
            }
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 3 && args[0].equals("write"))
            write(args[1], args[2]);
        else if (args.length >= 2 && args[0].equals("dump"))
            for (int i = 1; i < args.length; ++i) {
                if (args.length > 2)
                    System.out.println("file " + Paths.get(args[i]).getFileName());
                dump(args[i]);
            }
        else
            throw new IllegalArgumentException("PoiDrawings write PNG OUT | dump FILE...");
    }
}
