// cradlewise-cli analyse: reading the figures; see analyse_input.h.
#include "tools/cli/analyse_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "tools/cli/cli_common.h"

namespace cw::cli {

namespace {

// Files from this size on are read into memory mapped for them: below it the
// page faults of a string cost next to nothing.
constexpr std::size_t kMappedFrom = 64 * 1024;
// The size of a huge page on the systems this runs on; the mapping is
// aligned to it so that the system can back it with huge pages.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv";
}

void readPlain(std::string_view file, std::string_view text, Inputs& inputs) {
    inputs.figures.reserve(inputs.figures.size() +
                           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (l[0] == '#') continue;
        Figure f;
        f.file = file;
        f.line = line;
        if (const auto tab = l.find('\t'); tab != std::string_view::npos) {
            f.name = l.substr(0, tab);
            f.input = l.substr(tab + 1);
        } else {
            f.input = l;
        }
        inputs.figures.push_back(std::move(f));
    }
}

bool readCollection(std::string_view file, std::string_view text, Inputs& inputs, std::string& message) {
    csv::Error error;
    auto read = csv::read(text, error);
    std::optional<csv::CollectionColumns> cols;
    if (read) cols = csv::collectionColumns(*read, error);
    if (!read || !cols) {
        message = std::string(file) + ": " + error.text();
        return false;
    }
    const csv::Table& table = inputs.tables.emplace_back(std::move(*read));
    // Extra columns joined by name (the k-th column of a name with the k-th
    // of that name elsewhere).
    std::vector<std::optional<std::size_t>> slot(table.header.size());
    std::map<std::string, int> seen;
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        if (c == cols->name || c == cols->sequence) continue;
        const std::string& h = table.header[c];
        int nth = seen[h]++;
        std::size_t found = inputs.extraColumns.size();
        for (std::size_t u = 0; u < inputs.extraColumns.size(); ++u)
            if (inputs.extraColumns[u] == h && nth-- == 0) {
                found = u;
                break;
            }
        if (found == inputs.extraColumns.size()) inputs.extraColumns.push_back(h);
        slot[c] = found;
    }
    inputs.figures.reserve(inputs.figures.size() + table.rows.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        Figure f;
        f.file = file;
        f.line = table.rowLine[r];
        f.name = std::string_view(row[cols->name]);
        f.input = row[cols->sequence];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (slot[c]) f.extra[*slot[c]] = row[c];
        inputs.figures.push_back(std::move(f));
    }
    return true;
}

// Mixes `bytes` into the check `h`, eight bytes at a time.
std::uint64_t mixCheck(std::uint64_t h, std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::size_t k = 0;
    for (; k + 8 <= bytes.size(); k += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + k, 8);
        h = (h ^ word) * kPrime;
        h ^= h >> 29;
    }
    for (; k < bytes.size(); ++k) h = (h ^ static_cast<unsigned char>(bytes[k])) * kPrime;
    // The length too, so that "ab" + "c" and "a" + "bc" differ.
    return (h ^ bytes.size()) * kPrime;
}

}  // namespace

InputText::InputText(InputText&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      mappedLength_(std::exchange(other.mappedLength_, 0)),
      size_(std::exchange(other.size_, 0)),
      skip_(std::exchange(other.skip_, 0)),
      small_(std::move(other.small_)) {}

InputText& InputText::operator=(InputText&& other) noexcept {
    if (this != &other) {
        release();
        mapped_ = std::exchange(other.mapped_, nullptr);
        mappedLength_ = std::exchange(other.mappedLength_, 0);
        size_ = std::exchange(other.size_, 0);
        skip_ = std::exchange(other.skip_, 0);
        small_ = std::move(other.small_);
    }
    return *this;
}

InputText::~InputText() { release(); }

void InputText::release() {
    if (mapped_) ::munmap(mapped_, mappedLength_);
    mapped_ = nullptr;
    mappedLength_ = size_ = skip_ = 0;
    small_.clear();
}

bool InputText::read(const std::string& path, std::string& error) {
    release();
    struct stat st {};
    // Standard input, what is not a regular file, and small files: read
    // into a string.
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) < kMappedFrom)
        return readInputFile(path, small_, error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Room for a byte more than the file's size, so that a file that grew
    // since is seen to have grown; whole huge pages, and one more to align
    // them.
    const std::size_t room = static_cast<std::size_t>(st.st_size) + 1;
    const std::size_t length = (room + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        ::close(fd);
        return readInputFile(path, small_, error);
    }
    mapped_ = static_cast<char*>(raw);
    mappedLength_ = length + kHugePage;
    char* const start = mapped_ + (kHugePage - reinterpret_cast<std::uintptr_t>(mapped_) % kHugePage) % kHugePage;
    // Advice only: where it is not taken the pages come one fault at a time.
    ::madvise(start, length, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    ::madvise(start, length, MADV_POPULATE_WRITE);
#endif
    std::size_t got = 0;
    while (got < room) {
        const ssize_t n = ::read(fd, start + got, room - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            release();
            return false;
        }
    }
    ::close(fd);
    if (got == room) {
        // It grew while being read: read it again the plain way.
        release();
        return readInputFile(path, small_, error);
    }
    // The text starts at `start`: keep its offset from the mapping.
    skip_ = static_cast<std::size_t>(start - mapped_);
    size_ = skip_ + got;
    if (std::string_view(start, got).starts_with("\xEF\xBB\xBF")) skip_ += 3;
    return true;
}

bool readInputs(const std::vector<std::string>& files, Inputs& inputs, std::string& error) {
    std::uint64_t check = 0xcbf29ce484222325ull;
    for (const std::string& file : files) {
        InputText text;
        if (!text.read(file, error)) return false;
        const std::string_view name = inputs.files.emplace_back(file);
        check = mixCheck(mixCheck(check, name), text.view());
        if (file != "-" && endsWithCsv(file)) {
            // The figures view the table's cells; the text is not kept.
            if (!readCollection(name, text.view(), inputs, error)) return false;
        } else {
            const InputText& kept = inputs.texts.emplace_back(std::move(text));
            readPlain(name, kept.view(), inputs);
        }
    }
    inputs.check = static_cast<std::uint32_t>(mixCheck(check, std::to_string(inputs.figures.size())) >> 32);
    return true;
}

}  // namespace cw::cli
