// Prints what Apache POI's HSSF reads of the parts of each sheet that refer to its cells: the print
// area, the title rows and columns, the built-in names, and each conditional format and validation
// (its ranges and formulas). Each file after a line "== FILE"; "!" and POI's message where POI
// cannot read something.
// java -cp poi.jar:... PoiSheetParts FILE...

import java.io.FileInputStream;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.apache.poi.hssf.usermodel.HSSFConditionalFormatting;
import org.apache.poi.hssf.usermodel.HSSFConditionalFormattingRule;
import org.apache.poi.hssf.usermodel.HSSFDataValidation;
import org.apache.poi.hssf.usermodel.HSSFName;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFSheetConditionalFormatting;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.DataValidationConstraint;
import org.apache.poi.ss.util.CellRangeAddress;

public class PoiSheetParts {
    public static void main(String[] args) throws Exception {
        for (String file : args) {
            System.out.println("== " + file);
            try {
                print(file);
            } catch (Exception e) {
                System.out.println("!\t" + e);
            }
        }
    }

    // The ranges sorted, so that their order in the file does not count.
    static String ranges(CellRangeAddress[] ranges) {
        List<String> names = new ArrayList<>();
        for (CellRangeAddress r : ranges)
            names.add(r.formatAsString());
        Collections.sort(names);
        return String.join(",", names);
    }

    interface Text {
        String get() throws Exception;
    }

    static String text(Text t) {
        try {
            String s = t.get();
            return s == null ? "" : s;
        } catch (Exception e) {
            return "! " + e.getMessage();
        }
    }

    static void print(String file) throws Exception {
        try (FileInputStream in = new FileInputStream(file); HSSFWorkbook book = new HSSFWorkbook(in)) {
            for (int i = 0; i < book.getNumberOfNames(); ++i) {
                HSSFName name = book.getNameAt(i);
                if (name.getNameName().startsWith("_") || name.getNameName().startsWith("Print_"))
                    System.out.println("name\t" + name.getNameName() + "\t" + name.getSheetIndex() + "\t"
                                       + text(name::getRefersToFormula));
            }
            for (int s = 0; s < book.getNumberOfSheets(); ++s) {
                final int index = s;
                HSSFSheet sheet = book.getSheetAt(s);
                String area = text(() -> book.getPrintArea(index));
                if (!area.isEmpty())
                    System.out.println("print area\t" + s + "\t" + area);
                CellRangeAddress rows = sheet.getRepeatingRows(), columns = sheet.getRepeatingColumns();
                if (rows != null)
                    System.out.println("title rows\t" + s + "\t" + rows.formatAsString());
                if (columns != null)
                    System.out.println("title columns\t" + s + "\t" + columns.formatAsString());
                HSSFSheetConditionalFormatting formats = sheet.getSheetConditionalFormatting();
                for (int f = 0; f < formats.getNumConditionalFormattings(); ++f) {
                    HSSFConditionalFormatting format = formats.getConditionalFormattingAt(f);
                    for (int r = 0; r < format.getNumberOfRules(); ++r) {
                        HSSFConditionalFormattingRule rule = format.getRule(r);
                        System.out.println("format\t" + s + "\t" + ranges(format.getFormattingRanges()) + "\t"
                                           + text(rule::getFormula1) + "\t" + text(rule::getFormula2));
                    }
                }
                for (HSSFDataValidation v : sheet.getDataValidations()) {
                    DataValidationConstraint c = v.getValidationConstraint();
                    System.out.println("validation\t" + s + "\t" + ranges(v.getRegions().getCellRangeAddresses())
                                       + "\t" + text(c::getFormula1) + "\t" + text(c::getFormula2));
                }
            }
        }
    }
}
