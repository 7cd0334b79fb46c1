// Fuzzes series of handler calls on the plain model through TLOM01. The input
// is read as a list of operations; the invariants are checked after each.
//
// Operation byte (taken modulo 11), with its operands:
//   0 L bytes   type L bytes into Inputpanel (replacing its text)
//   1 L bytes   type L bytes into Edit2 (replacing its text)
//   2           Check Input          3  Analyse Sequence
//   4           Change weave of:     5  Help
//   6           Clear Input          7  Quit
//   8 B         choose sample B % 14 - 1 (-1 .. 12)
//   9 B         queue the dialog answer 1 + B % 2 (OK or Cancel)
//  10 L bytes   append L bytes to Inputpanel (editing a loaded sample)
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"

using namespace cw;
using namespace cw::fuzz;

namespace {

// Keeps each input quick: analyses of 400 terms cost milliseconds each.
constexpr int kMaxOperations = 48;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool done() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string bytes() {
        std::size_t n = byte();
        if (n > size - pos) n = size - pos;
        std::string s(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return s;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Window w;
    requireValid(w, "FormCreate");
    Reader in{data, size};
    for (int ops = 0; ops < kMaxOperations && !in.done(); ++ops) {
        const char* what = "";
        switch (in.byte() % 11) {
            case 0: what = "typing into Inputpanel"; w.win.setText(Control::Inputpanel, in.bytes()); break;
            case 1: what = "typing into Edit2"; w.win.setText(Control::Edit2, in.bytes()); break;
            case 2: what = "Check Input"; w.app.Button1Click(); break;
            case 3: what = "Analyse Sequence"; w.app.Button2Click(); break;
            case 4: what = "Change weave"; w.app.Button4Click(); break;
            case 5: what = "Help"; w.app.Button5Click(); break;
            case 6: what = "Clear Input"; w.app.Button6Click(); break;
            case 7: what = "Quit"; w.app.QuitClick(); break;
            case 8:
                what = "choosing a sample";
                w.win.selectSample(in.byte() % 14 - 1);
                w.app.SamplesChange();
                break;
            case 9: what = "queueing an answer"; w.win.queueAnswer(1 + in.byte() % 2); break;
            default:
                what = "appending to Inputpanel";
                w.win.setText(Control::Inputpanel, w.win.text(Control::Inputpanel) + in.bytes());
                break;
        }
        requireValid(w, what);
    }
    return 0;
}
