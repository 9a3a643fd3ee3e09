/*
 * Builds one fixed report input for the tests, holding sizes and totals as the texts a window
 * shows and the counts and options as numbers. Nothing is computed here, so a changed row needs
 * its totals changed by hand.
 */
#pragma once

// The solved task of SolvedTask.h as the windows show it, for the task report.

#include "output/core/TaskReport.h"

// The solved task as the windows show it.
inline TaskReportInput DoorTask()
{
    TaskReportInput in;
    in.dateTime = "12.12.2026, 14:50:00";
    in.title = "Door frames";
    in.comment = "Oak, second batch";
    in.taskFileName = "tasks/door.tsk";
    in.sampleFileName = "samples/default.spl";
    in.stockFileName = "material/default.stc";
    in.pieces = {{"1500", "8", "0", "A1"}, {"1234.5", "2", "0", "B7"}, {"700", "4", "1", ""}};
    // The total is quantity times size: 8 x 1500 + 2 x 1234.5 + 4 x 700 = 17269.
    in.pieceSizeTotal = "17269";
    in.pieceQuantityTotal = "14";
    in.pieceLeftTotal = "1";
    in.stock = {{"6000", "3", "2", "12.5"}, {"4000", "2", "2", "8"}};
    in.stockSizeTotal = "26000";
    in.stockCostTotal = "53.5";
    in.stockMaxTotal = "5";
    in.stockUsedTotal = "4";
    in.intensity = 5;
    in.ignoreLast = true;
    in.lowerLayouts = 2;
    in.shorterLonger = -1;
    in.bundle = 1;
    in.reusability = 50;
    in.reusableLength = "500";
    in.bladeThickness = "3.5";
    in.endZoneLength = "0";
    in.utilization = "87.65 %";
    // Length and cost leave out the layout marked L: 2 x 6000 + 4000 = 16000 and 2 x 12.5 + 8 =
    // 33. Its 3300 is likewise not the largest offcut.
    in.totalLength = "16000";
    in.totalWaste = "1531";
    in.totalCost = "33";
    in.maxOffcut = "131";
    in.cuts = 7;
    in.layouts = 3;
    in.layoutList.rows = {{"1", "2", "6000", "0", " 1500    1500    1500    1500", "12.5"},
                          {"2", "1", "4000", "131", " 1234.5    1234.5    700    700", "8"},
                          {"3L", "1", "4000", "3300", " 700", "8"}};
    in.stackSequenceOn = true;
    in.stackingBins = 2;
    in.sequence = {{"1", "1500"}, {"2", "1234.5"}, {"2", "700"}};
    return in;
}
