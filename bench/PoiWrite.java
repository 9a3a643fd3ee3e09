// Writes the cells of "xlsbench write" with Apache POI's HSSF, for comparison.
// java -cp poi.jar:... PoiWrite SHEETS ROWS COLS TEXT_EVERY OUT  ->  {"ms": ..., "cells": ..., "bytes": ...}

import java.io.File;
import java.io.FileOutputStream;
import java.io.OutputStream;

import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;

public class PoiWrite {
    public static void main(String[] args) throws Exception {
        int sheets = Integer.parseInt(args[0]);
        int rows = Integer.parseInt(args[1]);
        int cols = Integer.parseInt(args[2]);
        int textEvery = Integer.parseInt(args[3]);
        File out = new File(args[4]);
        long start = System.nanoTime();
        long cells = 0;
        try (HSSFWorkbook book = new HSSFWorkbook()) {
            for (int s = 0; s < sheets; ++s) {
                HSSFSheet sheet = book.createSheet("Sheet" + (s + 1));
                for (int r = 0; r < rows; ++r) {
                    HSSFRow row = sheet.createRow(r);
                    for (int c = 0; c < cols; ++c) {
                        long i = (long) r * cols + c;
                        if (textEvery > 0 && i % textEvery == textEvery - 1) {
                            row.createCell(c).setCellValue("s" + s + "r" + r + "c" + c);
                        } else {
                            long k = (r + c) % 3;
                            double v = k == 0 ? i : k == 1 ? i + 0.5 : i / 7.0;
                            row.createCell(c).setCellValue(v);
                        }
                        ++cells;
                    }
                }
            }
            try (OutputStream stream = new FileOutputStream(out)) {
                book.write(stream);
            }
        }
        double ms = (System.nanoTime() - start) / 1e6;
        System.out.printf("{\"ms\": %.1f, \"cells\": %d, \"bytes\": %d}%n", ms, cells, out.length());
    }
}
