// Writes a small workbook with Apache POI's HSSF, protected with a password in the given scheme.
// java -cp poi.jar:... PoiEncrypt xor|rc4|cryptoapi|none PASSWORD ROWS OUT

import java.io.FileOutputStream;
import java.io.OutputStream;
import java.lang.reflect.Field;

import org.apache.poi.hssf.model.InternalWorkbook;
import org.apache.poi.hssf.model.WorkbookRecordList;
import org.apache.poi.hssf.record.BOFRecord;
import org.apache.poi.hssf.record.FilePassRecord;
import org.apache.poi.hssf.record.crypto.Biff8EncryptionKey;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.poifs.crypt.EncryptionInfo;
import org.apache.poi.poifs.crypt.EncryptionMode;

public class PoiEncrypt {
    public static void main(String[] args) throws Exception {
        String mode = args[0];
        String password = args[1];
        int rows = Integer.parseInt(args[2]);
        try (HSSFWorkbook book = new HSSFWorkbook()) {
            HSSFSheet sheet = book.createSheet("Data");
            for (int r = 0; r < rows; ++r) {
                HSSFRow row = sheet.createRow(r);
                row.createCell(0).setCellValue(r * 1.5);
                row.createCell(1).setCellValue("text " + r);
            }
            book.createSheet("Second").createRow(0).createCell(0).setCellValue("second");
            if (!mode.equals("none")) {
                if (!mode.equals("cryptoapi")) {
                    // POI's default scheme is CryptoAPI; an existing FILEPASS keeps its own.
                    InternalWorkbook internal = book.getInternalWorkbook();
                    Field field = InternalWorkbook.class.getDeclaredField("records");
                    field.setAccessible(true);
                    WorkbookRecordList list = (WorkbookRecordList) field.get(internal);
                    EncryptionMode m = mode.equals("xor") ? EncryptionMode.xor : EncryptionMode.binaryRC4;
                    FilePassRecord filePass = new FilePassRecord(m);
                    // These schemes leave the document properties as they are.
                    EncryptionInfo info = filePass.getEncryptionInfo();
                    Field flags = EncryptionInfo.class.getDeclaredField("encryptionFlags");
                    flags.setAccessible(true);
                    flags.setInt(info, EncryptionInfo.flagDocProps.set(info.getEncryptionFlags()));
                    list.add(internal.findFirstRecordLocBySid(BOFRecord.sid) + 1, filePass);
                }
                Biff8EncryptionKey.setCurrentUserPassword(password);
            }
            try (OutputStream out = new FileOutputStream(args[3])) {
                book.write(out);
            }
        }
    }
}
