// The analysis passes work in the fixed storage of FigureState: no heap
// allocation while Rule 1, Rule 2, elimination and Move 3 run. Counted with
// a replacement of the global operator new for this test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <sstream>
#include <string>

#include "core/analysis/analysis.h"
#include "core/figure_state.h"
#include "core/input_check.h"
#include "core/plain_model.h"
#include "core/window_model.h"
#include "ui/catalogue.h"

namespace {
long gAllocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace cw {
namespace {

// A window that keeps nothing, so only the passes themselves are counted.
class NoWindow : public WindowModel {
public:
    std::string text(Control) const override { return {}; }
    void setText(Control, const std::string&) override {}
    int label8Color() const override { return 0; }
    void setLabel8Color(int) override {}
    void setLabel8Background(int) override {}
    void setLabel8Bold(bool) override {}
    void setLabel8FontSize(int) override {}
    int samplesItemIndex() const override { return -1; }
    int samplesItemCount() const override { return 0; }
    std::string samplesItem(int) const override { return {}; }
    void showMessageBox(const std::string&) override {}
    int messageDialog(const std::string&, const std::string&) override { return kDialogOk; }
    void closeWindow() override {}
};

// The passes of both cycles, in the driver's order, until neither changes
// anything, the guard fires or the limit is reached.
void RunPasses(FigureState& st, WindowModel& win) {
    for (int round = 0; round < 100000 && st.CSlen > 0 && st.RepeatSeen == 0 && st.LimitReached == 0; ++round) {
        const std::int32_t len = st.CSlen;
        const std::int32_t max = st.MaxLabel;
        st.incr = 1;
        Rule2Search(st, win);
        if (st.CSlen == 0) return;
        st.incr = 1;
        Rule1Search(st, win);
        if (st.CSlen == 0) return;
        for (st.incr = 3; st.incr <= st.CSlen - 3 && st.MaxLabel == max; st.incr += 2) Rule1Search(st, win);
        for (st.incr = 2; 2 * st.incr <= st.CSlen - 4 && st.MaxLabel == max; ++st.incr) Rule2Search(st, win);
        if (st.CSlen == len && st.MaxLabel == max) return;
    }
}

class PassesAllocateNothing : public ::testing::TestWithParam<std::string> {};

TEST_P(PassesAllocateNothing, OnACheckedFigure) {
    PlainModel input;
    FigureState st;
    st.Side = SearchSide::No;
    st.ThirdFound = ThirdPair::No;
    input.setText(Control::Inputpanel, GetParam());
    Button1Click(st, input);
    ASSERT_GT(st.CSlen, 0);
    const std::int32_t len = st.CSlen;
    const std::int32_t max = st.MaxLabel;

    NoWindow win;
    const long before = gAllocations;
    RunPasses(st, win);
    const long allocations = gAllocations - before;

    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(st.CSlen < len || st.MaxLabel > max) << "the passes should have had work to do";
}

std::vector<std::string> Figures() {
    std::vector<std::string> out;
    for (const SampleEntry& e : kSampleCatalogue) out.emplace_back(e.sequence);
    out.emplace_back("1 2 3 -1 4 -5 -2 -4 5 -3");
    out.emplace_back("-5 -6 -3 1 6 2 -7 3 4 5 -8 -4 -1 8 -2 7");
    return out;
}

INSTANTIATE_TEST_SUITE_P(Figures, PassesAllocateNothing, ::testing::ValuesIn(Figures()));

// A whole analysis that runs thousands of passes and Move 3s until the
// limit stops it allocates only for its final texts (the sequence text and
// the message), no more than a short one does.
TEST(PassesAllocateNothing, ThousandsOfMove3sCostNoAllocation) {
    const std::string chain =
        "3 -16 -6 -10 1 6 11 8 -7 14 10 4 -14 -5 -2 13 -13 -3 -8 -9 -4 -1 5 -11 9 7 -12 2 15 12 16 -15";
    long counts[2] = {0, 0};
    const int limits[2] = {1000, kDefaultMove3Limit};
    for (int k = 0; k < 2; ++k) {
        PlainModel input;
        FigureState st;
        st.TraceMode = "no";
        input.setText(Control::Inputpanel, chain);
        Button1Click(st, input);
        st.Move3Limit = limits[k];
        NoWindow win;
        const long before = gAllocations;
        AnalyseSequence(st, win);
        counts[k] = gAllocations - before;
        ASSERT_EQ(st.LimitReached, 1);
        ASSERT_EQ(st.Move3Attempts, limits[k]);
    }
    // Both final texts are 30 terms of four- or five-digit labels.
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_LE(counts[1], 8);
}

}  // namespace
}  // namespace cw
