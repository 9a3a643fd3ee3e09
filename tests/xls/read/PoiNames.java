// Prints what Apache POI's HSSF reads of a workbook: one line per defined name (its name, the
// index of its sheet or -1, and its formula, or "!" and POI's message where POI cannot read it),
// then one line per formula cell (sheet, cell, formula or "!" and the message). Of several files,
// each after a line "== FILE", with a line "!" and POI's message for a file it cannot open.
// java -cp poi.jar:... PoiNames FILE...

import java.io.FileInputStream;
import org.apache.poi.hssf.usermodel.HSSFName;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiNames {
    public static void main(String[] args) throws Exception {
        if (args.length == 1) {
            print(args[0]);
            return;
        }
        for (String file : args) {
            System.out.println("== " + file);
            try {
                print(file);
            } catch (Exception e) {
                System.out.println("!\t" + e);
            }
        }
    }

    static void print(String file) throws Exception {
        try (FileInputStream in = new FileInputStream(file); HSSFWorkbook book = new HSSFWorkbook(in)) {
            for (int i = 0; i < book.getNumberOfNames(); ++i) {
                HSSFName name = book.getNameAt(i);
                String formula;
                try {
                    formula = name.getRefersToFormula();
                } catch (RuntimeException e) {
                    formula = "! " + e.getMessage();
                }
                System.out.println("name\t" + name.getNameName() + "\t" + name.getSheetIndex() + "\t" + formula);
            }
            for (int s = 0; s < book.getNumberOfSheets(); ++s) {
                Sheet sheet = book.getSheetAt(s);
                for (Row row : sheet) {
                    for (Cell cell : row) {
                        if (cell.getCellType() != CellType.FORMULA)
                            continue;
                        String formula;
                        try {
                            formula = cell.getCellFormula();
                        } catch (RuntimeException e) {
                            formula = "! " + e.getMessage();
                        }
                        System.out.println("cell\t" + s + "\t" + cell.getAddress() + "\t" + formula);
                    }
                }
            }
        }
    }
}
