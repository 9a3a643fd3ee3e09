// links: engine
// Feeds arbitrary exchange blocks to both engine entries: options near and beyond their
// ranges, small arrays with odd counts and values. The engine must answer with a code and
// never crash; a call without a code must frame its result arrays.

#include "engine/Engine.h"
#include "engine/SilentHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A value in lo..hi, mostly inside the option's range, sometimes one step outside.
    int32_t in(int32_t lo, int32_t hi) { return lo - 1 + static_cast<int32_t>(byte() % (hi - lo + 3)); }
    int32_t word() { return static_cast<int32_t>(byte() | (byte() << 8)) - 256; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void options(Bytes& in, EngineArgs& a, EngineResults& r)
{
    a.ErrorMsgs = in.in(0, 2);
    a.CostOptim = in.in(0, 1);
    a.IgnoreLast = in.in(0, 1);
    a.Intensity = in.in(0, 2); // kept low so that a solved block stays quick
    a.ReduceLays = in.in(0, 6);
    a.PrefShort = in.in(-5, 5);
    a.DiffStocks = in.in(0, 10);
    a.DiffPieces = in.in(0, 10);
    a.MaxPieces = in.in(0, 10);
    a.StockBundle = in.in(0, 6);
    a.ReusLength = in.in(0, 50);
    a.ReusAbility = in.in(0, 100);
    a.GapItIt = in.in(0, 10);
    a.GapItEnd = in.in(0, 30);
    a.GapGripEnd = in.in(0, 30);
    a.OptimTime = in.in(0, 1);
    a.IterMult = in.in(1, 3);
    a.LayByMark = in.in(0, 1);
    a.RunMsgMode = in.in(-1, 2);
    r.ResUtilization = in.byte() % 4 == 0 ? in.word() : 0;
}

// A call without a code frames its result arrays: a count in range and, after the last
// element, the sum of the input check values (16-bit arrays keep its low half).
template <typename Block> void expectFramed(const Block& b, int32_t stockCheck, int32_t partCheck)
{
    if (b.ErrorNumb != 0)
        return;
    const auto check =
        static_cast<int32_t>(static_cast<uint32_t>(stockCheck) + static_cast<uint32_t>(partCheck));
    const int stocks = b.StockItemWaste[0];
    const int pieces = b.PartItemStock[0];
    if (stocks < 0 || stocks > ItemLimit || pieces < 0 || pieces > ItemLimit)
        std::abort();
    if (b.StockItemWaste[static_cast<size_t>(stocks) + 1] != check ||
        b.PartItemStock[static_cast<size_t>(pieces) + 1] != static_cast<int16_t>(check))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentHost host;
    static auto eng = std::make_unique<Engine>(host);
    Bytes in(data, size);
    const bool items = in.byte() & 1;
    const int n = in.byte() % 9;  // stock count 0..8
    const int m = in.byte() % 17; // piece count 0..16
    if (!items) {
        auto b = std::make_unique<ExchangeBlock>();
        options(in, *b, *b);
        b->StockGrLth[0] = b->StockGrCst[0] = n;
        b->StockGrQty[0] = static_cast<int16_t>(in.byte() % 8 == 0 ? n + 1 : n);
        for (int i = 1; i <= n; ++i) {
            b->StockGrLth[i] = in.word();
            b->StockGrCst[i] = in.word();
            b->StockGrQty[i] = static_cast<int16_t>(in.byte() % 12 - 1);
        }
        b->StockGrLth[n + 1] = in.byte() % 8 == 0 ? INT32_MAX : StockCheckValue;
        b->PartGrLth[0] = b->PartGrMrkID[0] = m;
        b->PartGrQty[0] = static_cast<int16_t>(m);
        for (int i = 1; i <= m; ++i) {
            b->PartGrLth[i] = in.word();
            b->PartGrMrkID[i] = in.byte() % 4;
            b->PartGrQty[i] = static_cast<int16_t>(in.byte() % 12 - 1);
        }
        b->PartGrLth[m + 1] = in.byte() % 8 == 0 ? INT32_MAX : PartCheckValue;
        eng->OptimizeGroups(*b);
        expectFramed(*b, b->StockGrLth[n + 1], b->PartGrLth[m + 1]);
    } else {
        auto b = std::make_unique<ItemExchangeBlock>();
        options(in, *b, *b);
        b->StockLength[0] = b->StockCost[0] = n * 3;
        for (int i = 1; i <= n * 3; ++i) {
            b->StockLength[i] = in.word();
            b->StockCost[i] = in.byte();
        }
        b->StockLength[n * 3 + 1] = in.byte() % 8 == 0 ? INT32_MAX : StockCheckValue;
        b->PartLength[0] = b->PartMarkID[0] = m * 2;
        for (int i = 1; i <= m * 2; ++i) {
            b->PartLength[i] = in.word();
            b->PartMarkID[i] = in.byte() % 3;
        }
        b->PartLength[m * 2 + 1] = in.byte() % 8 == 0 ? INT32_MIN : PartCheckValue;
        eng->OptimizeItems(*b);
        expectFramed(*b, b->StockLength[n * 3 + 1], b->PartLength[m * 2 + 1]);
    }
    return 0;
}
