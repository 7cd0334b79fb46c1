// cradlewise-cli analyse: the figures read from the input files, plain text
// (one sequence a line, or NAME<TAB>SEQUENCE) or collections (.csv).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv.h"

namespace cw::cli {

// One figure as read. Its texts are views into the Inputs that hold it.
struct Figure {
    std::string_view file;
    int line = 0;
    std::optional<std::string_view> name;
    std::string_view input;
    // Values of the extra columns, by their index in the union of all
    // inputs' extra columns (absent: empty).
    std::map<std::size_t, std::string_view> extra;
};

// A file's bytes in memory of their own: a large file goes to memory mapped
// for it alone (in huge pages where the system gives them, since every
// first touch of a small page costs a page fault), a small one to a string.
class InputText {
public:
    InputText() = default;
    InputText(InputText&& other) noexcept;
    InputText& operator=(InputText&& other) noexcept;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText();

    // Reads the whole file `path` ("-": standard input), skipping a UTF-8
    // byte order mark at its start. False, with `error` set to
    // "cannot read PATH: REASON", when it cannot be read; the text is then
    // empty.
    bool read(const std::string& path, std::string& error);
    std::string_view view() const { return mapped_ ? std::string_view(mapped_ + skip_, size_ - skip_) : small_; }

private:
    void release();
    char* mapped_ = nullptr;   // start of the mapping, when mapped
    std::size_t mappedLength_ = 0;
    std::size_t size_ = 0;     // bytes read into the mapping
    std::size_t skip_ = 0;     // a byte order mark before the text
    std::string small_;
};

// Everything read: the figures and the texts they view. Neither copied nor
// moved once figures are in it (the views would dangle).
struct Inputs {
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    std::vector<Figure> figures;
    std::vector<std::string> extraColumns;
    // What the figures view; a deque never moves what it holds.
    std::deque<std::string> files;
    std::deque<InputText> texts;
    std::deque<csv::Table> tables;
    // A check of what was read (the files' names and bytes and the number
    // of figures), for a worker to know it read what the parent read.
    std::uint32_t check = 0;
};

// Reads every file in turn ("-": standard input, always plain text; a name
// ending in .csv: a collection) into `inputs`. False, with `error` set to
// one line naming the file and the reason, on the first that cannot be
// read.
bool readInputs(const std::vector<std::string>& files, Inputs& inputs, std::string& error);

}  // namespace cw::cli
