// links: workspace_core
// Reads any bytes as each kind of list under every separator code: the rows read stay within the
// limits, and the rows written back as clipboard text read back to the same rows.
#include "workspace/core/ListImport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4000)
        return 0;
    const std::string text = DecodeListText(std::string(reinterpret_cast<const char*>(data), size));
    NumberFormat nf;
    nf.update();
    for (ListKind kind : {ListKind::Pieces, ListKind::Stock, ListKind::SampleList, ListKind::StockList}) {
        for (int code = 0; code <= 6; ++code) {
            FormatSettings settings;
            settings.ImportSeparatorCode = code;
            settings.ImportHeaderLine = code % 2;
            settings.PieceColumnOrder = settings.StockColumnOrder = code % 6;
            const ListImportResult r = ImportList(text, kind, ListFormatOf(settings, kind), nf, {});
            const size_t rowLimit = kind == ListKind::Pieces ? PieceRowLimit : StockRowLimit;
            if (!IsStandingList(kind) && (r.rows.size() > rowLimit || r.total > ListQuantityLimit))
                std::abort();
            if (r.added != int(r.rows.size()))
                std::abort();
            for (const ListRow& row : r.rows)
                if (IsStandingList(kind) && std::abs(std::stoll(row.quantity)) > StandingListQuantityLimit)
                    std::abort();
            for (ListImportCode c : r.codes)
                ListImportReport(r, c, kind, nf);
            if (code != 2 && code != 4)
                continue;
            // Copied with the separator of the code, with the head line, in the default column order.
            FormatSettings back = settings;
            back.ImportHeaderLine = 1;
            back.PieceColumnOrder = back.StockColumnOrder = 0;
            const std::string copied = ListRowsText(r.rows, kind, code == 2 ? '\t' : ',', true);
            const ListImportResult again = ImportList(copied, kind, ListFormatOf(back, kind), nf, {});
            if (again.stopped() || again.rows.size() != r.rows.size())
                std::abort();
            for (size_t i = 0; i < r.rows.size(); ++i)
                if (again.rows[i].size != r.rows[i].size || again.rows[i].quantity != r.rows[i].quantity ||
                    (!HasMarks(kind) && again.rows[i].third != r.rows[i].third))
                    std::abort();
        }
    }
    return 0;
}
