// Saving a file from Qt code: see safe_save.h.
#include "ui/safe_save.h"

#include "core/safe_file.h"

#include <QFile>

#include <string>
#include <string_view>

namespace cw {

// Hands the work to the core saveFile, so the temporary file, rename and refusals are all decided
// there; only the path and data are converted here.
bool saveFile(const QString& path, QByteArrayView data, QString* reason) {
    std::string why;
    const QByteArray local = QFile::encodeName(path);
    const bool saved = saveFile(std::string(local.constData(), static_cast<std::size_t>(local.size())),
                                std::string_view(data.data(), static_cast<std::size_t>(data.size())), why);
    // `reason` is written only on failure and only when given; on success it keeps whatever it
    // held.
    if (!saved && reason) *reason = QString::fromStdString(why);
    return saved;
}

}  // namespace cw
