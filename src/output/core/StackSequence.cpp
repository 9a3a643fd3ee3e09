#include "output/core/StackSequence.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

KindSet KindMask(int kindCount)
{
    KindSet mask;
    for (int k = 1; k <= kindCount && k <= StackLimit; ++k)
        mask.set(std::size_t(k));
    return mask;
}

// One search: the layouts' kinds, the bins, the generator and the order in which layouts are
// offered to open more bins (kept from trial to trial).
class Search {
public:
    Search(const StackProblem& p, engine::RandomGenerator& random)
        : p_(p), random_(random), L_(p.layouts()), kinds_(std::clamp(p.kindCount, 0, StackLimit)),
          mask_(KindMask(kinds_)), candidates_(std::size_t(L_) + 1), placed_(std::size_t(L_) + 1),
          users_(std::size_t(StackLimit) + 1)
    {
        std::iota(candidates_.begin(), candidates_.end(), 0);
        for (int n = 1; n <= L_; ++n)
            for (int k = 1; k <= kinds_; ++k)
                users_[std::size_t(k)] += Kinds(n).test(std::size_t(k)) ? 1 : 0;
    }

    // One trial from the start set of trial t; true when every layout was placed.
    bool Trial(int64_t t, int randomTrials, std::vector<int>& order, std::vector<BinClose>& closes)
    {
        order.clear();
        closes.clear();
        std::fill(placed_.begin(), placed_.end(), false);
        remaining_ = users_;

        KindSet open = t < randomTrials ? RandomStart() : SystematicStart(t);
        for (;;) {
            Sweep(open, order, closes);
            const int free = p_.bins - Count(open);
            if (free < 1)
                break;
            int chosen = 0;
            KindSet added;
            for (int i = 1; i <= L_ && !chosen; ++i) {
                const int n = candidates_[std::size_t(i)];
                if (placed_[std::size_t(n)])
                    continue;
                const KindSet fresh = Kinds(n) & ~open;
                if (Count(fresh) <= free && (open.none() || fresh != Kinds(n))) {
                    chosen = n;
                    added = fresh;
                }
            }
            ShuffleCandidates();
            if (!chosen)
                break;
            open |= added;
        }
        return int(order.size()) >= L_;
    }

private:
    KindSet Kinds(int n) const { return p_.layoutKinds[std::size_t(n)] & mask_; }
    int Count(const KindSet& s) const { return int((s & mask_).count()); }

    // Places, in ascending order, every unplaced layout whose kinds are all open, closing the
    // bins that no unplaced layout needs any more.
    void Sweep(KindSet& open, std::vector<int>& order, std::vector<BinClose>& closes)
    {
        for (int n = 1; n <= L_; ++n) {
            if (placed_[std::size_t(n)] || (Kinds(n) & ~open).any())
                continue;
            placed_[std::size_t(n)] = true;
            order.push_back(n);
            for (int k = 1; k <= kinds_; ++k)
                if (Kinds(n).test(std::size_t(k)))
                    --remaining_[std::size_t(k)];
            for (int k = 1; k <= kinds_; ++k)
                if (open.test(std::size_t(k)) && remaining_[std::size_t(k)] == 0) {
                    open.reset(std::size_t(k));
                    closes.push_back({k, n});
                }
        }
    }

    // Kinds of randomly drawn piece groups (those ordered more often than the ignore quantity).
    KindSet RandomStart()
    {
        KindSet open;
        const int groups = int(p_.groupKind.size()) - 1;
        const int64_t draws = 10 * int64_t(std::max(groups, 0)) + 1;
        for (int64_t i = 0; i < draws && Count(open) < p_.bins; ++i) {
            const int g = random_.below(groups) + 1;
            if (g > groups || g >= int(p_.groupQuantity.size()))
                continue;
            const int kind = p_.groupKind[std::size_t(g)];
            if (p_.groupQuantity[std::size_t(g)] > p_.ignoreQuantity && kind >= 1 && kind <= StackLimit)
                open.set(std::size_t(kind));
        }
        return open;
    }

    // Trial t opens the kinds of the layouts a, b, c where t = a + b·L + c·L² (digits in base L).
    KindSet SystematicStart(int64_t t)
    {
        KindSet open;
        if (L_ < 1)
            return open;
        const int64_t l = L_;
        for (int64_t digit : {t % l, (t / l) % l, (t / (l * l)) % l})
            AddLayoutKinds(open, int(digit) + 1);
        return open;
    }

    // Opens the kinds of layout x, dropping random ones of them that do not fit.
    void AddLayoutKinds(KindSet& open, int x)
    {
        if (Count(open) >= p_.bins)
            return;
        KindSet fresh = Kinds(x) & ~open;
        while (Count(fresh) > p_.bins - Count(open))
            fresh.reset(std::size_t(random_.below(kinds_) + 1));
        open |= fresh;
    }

    void ShuffleCandidates()
    {
        for (int i = 0; i < L_; ++i) {
            const int a = random_.below(L_) + 1;
            const int b = random_.below(L_) + 1;
            std::swap(candidates_[std::size_t(a)], candidates_[std::size_t(b)]);
        }
    }

    const StackProblem& p_;
    engine::RandomGenerator& random_;
    const int L_;
    const int kinds_;
    const KindSet mask_;
    std::vector<int> candidates_;
    std::vector<bool> placed_;
    // Per kind: layouts that cut it, and those of them not placed yet.
    std::vector<int> users_;
    std::vector<int> remaining_;
};

} // namespace

int CountKinds(const KindSet& set, int kindCount)
{
    return int((set & KindMask(kindCount)).count());
}

StackResult StackSearch(const StackProblem& problem, engine::RandomGenerator& random,
                        const std::function<double()>& clockMs, const StackLimits& limits)
{
    StackResult result;
    const int L = problem.layouts();
    for (int n = 1; n <= L; ++n)
        if (CountKinds(problem.layoutKinds[std::size_t(n)], problem.kindCount) > problem.bins) {
            result.outcome = StackOutcome::LayoutTooWide;
            result.wideLayout = n;
            return result;
        }

    Search search(problem, random);
    const double start = clockMs();
    const int64_t systematicEnd = int64_t(L) * L * L + limits.randomTrials;
    int64_t t = 0;
    std::vector<int> order;
    std::vector<BinClose> closes;
    for (;;) {
        const bool complete = search.Trial(t, limits.randomTrials, order, closes);
        ++t;
        ++result.trials;
        if (t > systematicEnd)
            t = 0;
        if (complete) {
            result.outcome = StackOutcome::Found;
            result.order = std::move(order);
            result.closes = std::move(closes);
            return result;
        }
        if (clockMs() - start > limits.timeMs)
            return result;
    }
}
