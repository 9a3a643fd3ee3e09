/*
 * Turns a solved cutting plan into text for saw machines by walking its bars and merging
 * neighbouring pieces of one group into runs. Both writers and the data set count take their
 * entries from the same walk, which calls back once per run. The fixed-width writer walks twice,
 * first to count runs and check lengths and then to write, because its head record carries the
 * count; the comma-separated writer needs one pass. The input pointers are followed without a
 * check, so they must be set before a call.
 */
#include "output/core/SawFiles.h"

#include "workspace/core/NumberText.h"
#include "workspace/core/RunData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// One run of equal pieces on a bar.
struct PieceRun {
    int32_t barLength = 0;
    // True only for the first run handed out for a bar, which is where the fixed-width file gives
    // the bar length.
    bool firstOfBar = false;
    int group = 0;
    int count = 0;
};

// Walks every bar of the solution (a row's bar once per multiplicity) and calls back once per run
// of pieces of one group: shortest pieces first, or longest first.
void WalkRuns(const RunData& d, bool shortestFirst, const std::function<void(const PieceRun&)>& take)
{
    const engine::ExchangeBlock& b = d.Block;
    const int rows = std::min<int>(b.ResLayRows, RowLimit - 2);
    for (int r = 1; r <= rows; ++r) {
        // The row's first stock item supplies the bar length and the pieces for every repeat of
        // the row. A number outside 1..StockItemCount skips the row before it can index the stock
        // arrays.
        const int s = d.RowFirstStock[r];
        if (s < 1 || s > d.StockItemCount)
            continue;
        const int32_t bar = b.StockGrLth[b.StockItemGroup[s]];
        for (int pass = 0; pass < d.RowMult[r]; ++pass) {
            PieceRun run;
            run.barLength = bar;
            run.firstOfBar = true;
            // A run ends when another group shows up or the pieces run out, so both places call
            // this. The count check drops the empty run at the start of a bar.
            auto flush = [&] {
                if (run.count > 0) {
                    take(run);
                    run.firstOfBar = false;
                }
                run.count = 0;
            };
            for (int i = 1; i <= d.PartItemCount; ++i) {
                // The shortest-first walk mirrors the index: with 5 pieces, i = 1 reads entry 5
                // and i = 5 reads entry 1.
                const int k = d.PartsByLength[shortestFirst ? d.PartItemCount + 1 - i : i];
                if (k < 1 || b.PartItemStock[k] != s)
                    continue;
                const int g = b.PartItemGroup[k];
                if (g != run.group)
                    flush();
                run.group = g;
                ++run.count;
            }
            flush();
        }
    }
}

std::string Formatted(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

std::string SawFileMessage(SawFileResult result)
{
    switch (result) {
    case SawFileResult::Written:
        return {};
    case SawFileResult::WriteFailed:
        return "Layout export file write error";
    case SawFileResult::LengthTooLarge:
        return "Lengths of 10 m and more do not fit the Elumatec file.\rNothing was exported.";
    }
    return {};
}

int64_t ToMicrometres(const NumberFormat& nf, int32_t size)
{
    // Whole products first: a half stays an exact half, and rounds to even.
    const double factor = nf.sizeAccuracy < 0 ? 25400.0 : 1000.0;
    // With a sizeScale of 16, size 1 is 1587.5 and becomes 1588, while size 3 is 4762.5 and
    // becomes 4762. This relies on the default rounding mode.
    return int64_t(std::nearbyint(double(size) * factor / nf.sizeScale));
}

int CountElumatecDataSets(const SawFileInput& input)
{
    int count = 0;
    WalkRuns(*input.run, true, [&](const PieceRun&) { ++count; });
    return count;
}

SawFileResult WriteElumatecFile(TextSink& sink, const SawFileInput& input)
{
    const RunData& d = *input.run;
    const NumberFormat& nf = *input.format;
    int count = 0;
    bool tooLarge = false;
    // Nothing is written until this walk ends, so a length over the limit leaves the sink
    // untouched.
    WalkRuns(d, true, [&](const PieceRun& run) {
        ++count;
        if (ToMicrometres(nf, run.barLength) > ElumatecLengthLimit ||
            ToMicrometres(nf, d.Block.PartGrLth[run.group]) > ElumatecLengthLimit)
            tooLarge = true;
    });
    if (tooLarge)
        return SawFileResult::LengthTooLarge;

    // Names and marks are cut and padded by characters, so the columns hold with any letters.
    std::string name = TextHead(std::filesystem::path(input.taskFileName).stem().string(), 8);
    name += std::string(std::size_t(8 - TextLength(name)), ' ');
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and the 1 would become part of it.
    bool ok = sink.write(Formatted("\x02"
                                   "1%4.4d",
                                   count) +
                         name) &&
              sink.endLine();
    WalkRuns(d, true, [&](const PieceRun& run) {
        // The walk cannot be stopped from inside, so after a failed write the remaining runs are
        // passed over.
        if (!ok)
            return;
        // Two runs on a 6000 mm bar carry 6000000 and then 0000000 in the bar column.
        const long long bar = run.firstOfBar ? ToMicrometres(nf, run.barLength) : 0;
        const long long piece = ToMicrometres(nf, d.Block.PartGrLth[run.group]);
        const std::string mark = PadLeft(TextHead(TrimBlanks(d.PartGrMark[run.group]), 10), 10);
        const std::string line =
            Formatted("\x02%7.7lld%7.7lld%4.4d%s%s%14s    %10.10d%10s%10s%5.5d%12.12d%12.12d", bar, piece,
                      run.count, "09000090000900009000", mark.c_str(), "Info", 1, "00001", "Color", 0, 0, 0);
        ok = sink.write(line) && sink.endLine();
    });
    return ok ? SawFileResult::Written : SawFileResult::WriteFailed;
}

SawFileResult WriteTigerStopFile(TextSink& sink, const SawFileInput& input)
{
    const RunData& d = *input.run;
    const NumberFormat& nf = *input.format;
    // Fractions of 1/2^n inch are exact with n decimals.
    const int decimals = nf.sizeAccuracy >= 0 ? nf.sizeAccuracy : -nf.sizeAccuracy;
    // With 4 decimals and a sizeScale of 16, size 1 is written as 0.0625.
    auto decimal = [&](int32_t size) { return Formatted("%.*f", decimals, double(size) / nf.sizeScale); };
    bool ok = sink.write("StockSizeToUse,PartToCutSize,Qty") && sink.endLine();
    WalkRuns(d, false, [&](const PieceRun& run) {
        if (ok)
            ok = sink.write(decimal(run.barLength) + "," + decimal(d.Block.PartGrLth[run.group]) + "," +
                            std::to_string(run.count)) &&
                 sink.endLine();
    });
    return ok ? SawFileResult::Written : SawFileResult::WriteFailed;
}
