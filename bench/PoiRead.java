// Reads a workbook with Apache POI's HSSF and touches every cell, for comparison.
// java -cp poi.jar:... PoiRead FILE  ->  {"ms": ..., "cells": ..., "bytes": ...}

import java.io.File;
import java.io.FileInputStream;
import java.io.InputStream;

import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiRead {
    public static void main(String[] args) throws Exception {
        File in = new File(args[0]);
        long start = System.nanoTime();
        long cells = 0;
        double sum = 0;
        try (InputStream stream = new FileInputStream(in); HSSFWorkbook book = new HSSFWorkbook(stream)) {
            for (int s = 0; s < book.getNumberOfSheets(); ++s) {
                Sheet sheet = book.getSheetAt(s);
                for (Row row : sheet) {
                    for (Cell cell : row) {
                        ++cells;
                        if (cell.getCellType() == CellType.NUMERIC)
                            sum += cell.getNumericCellValue();
                        else if (cell.getCellType() == CellType.STRING)
                            sum += cell.getStringCellValue().length();
                    }
                }
            }
        }
        double ms = (System.nanoTime() - start) / 1e6;
        System.out.printf("{\"ms\": %.1f, \"cells\": %d, \"bytes\": %d, \"sum\": %.1f}%n", ms, cells, in.length(), sum);
    }
}
