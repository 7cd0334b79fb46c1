// make_guide: renders the user's guide from its Markdown source into a PDF
// with a title page, a table of contents with page numbers, the pictures
// and a page number on every page. The text stays text, so the PDF can be
// searched and copied from.
//
//   cradlewise-make-guide -o OUT.pdf [-I PICTURE_DIR]... GUIDE.md
//
// Pictures named in the Markdown (![caption](file.png)) are looked up in the
// directory of GUIDE.md and then in each PICTURE_DIR, in order. A picture
// that is missing stops the build with its name.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextStream>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Heading {
    int level;
    QString title;
    int page;  // 1-based page number within the body
};

constexpr double kMarginMm = 20.0;
// Pictures are sized in pixels of a 96 dpi screen; the layout scales them
// to the writer's resolution.
constexpr double kPictureDpi = 96.0;

QString findPicture(const QString& name, const QStringList& dirs) {
    for (const QString& dir : dirs) {
        const QFileInfo info(QDir(dir), name);
        if (info.isFile()) return info.absoluteFilePath();
    }
    return {};
}

// Loads every picture of the document and sizes it to at most the text
// width (and at most 60 % of the page height), keeping its proportions.
bool loadPictures(QTextDocument& doc, const QStringList& dirs, QSizeF page, QString* missing) {
    struct Place {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Place> places;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.charFormat().isImageFormat())
                places.push_back({f.position(), f.length(), f.charFormat().toImageFormat()});
        }
    for (Place& p : places) {
        const QString name = p.format.name();
        const QString path = findPicture(name, dirs);
        QImage image;
        if (path.isEmpty() || !image.load(path)) {
            *missing = name;
            return false;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        double w = image.width(), h = image.height();
        const double maxW = page.width() * 0.92, maxH = page.height() * 0.6;
        // Screen pictures are shown at three quarters of their size, where
        // that fits.
        w *= 0.75;
        h *= 0.75;
        const double shrink = std::min({1.0, maxW / w, maxH / h});
        p.format.setWidth(w * shrink);
        p.format.setHeight(h * shrink);
        QTextCursor c(&doc);
        c.setPosition(p.position);
        c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
        c.setCharFormat(p.format);
    }
    return true;
}

// Headings: a new page before each chapter (but the first), and kept with
// the paragraph after them.
std::vector<Heading> collectHeadings(QTextDocument& doc) {
    std::vector<Heading> out;
    bool first = true;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level <= 0 || level > 2) continue;
        if (level == 1) {
            QTextBlockFormat f = b.blockFormat();
            if (!first) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(b).setBlockFormat(f);
            first = false;
        }
        out.push_back({level, b.text(), 0});
    }
    return out;
}

void pageNumbers(QTextDocument& doc, std::vector<Heading>& headings) {
    const double pageHeight = doc.pageSize().height();
    std::size_t i = 0;
    for (QTextBlock b = doc.begin(); b.isValid() && i < headings.size(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level <= 0 || level > 2) continue;
        const QRectF r = doc.documentLayout()->blockBoundingRect(b);
        headings[i++].page = static_cast<int>(r.top() / pageHeight) + 1;
    }
}

QString escape(const QString& s) { return s.toHtmlEscaped(); }

QString frontMatter(const QString& title, const QString& subtitle, const std::vector<Heading>& headings, int offset) {
    QString html = QStringLiteral("<div style='margin-top:180px'></div>"
                                  "<h1 align='center' style='font-size:28pt'>%1</h1>"
                                  "<p align='center' style='font-size:14pt'>%2</p>"
                                  "<h2 style='page-break-before:always'>Contents</h2>"
                                  "<table width='100%' cellpadding='2'>")
                       .arg(escape(title), escape(subtitle));
    for (const Heading& h : headings) {
        const QString indent = h.level == 1 ? QString() : QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
        const QString weight = h.level == 1 ? QStringLiteral("font-weight:bold") : QString();
        html += QStringLiteral("<tr><td style='%1'>%2%3</td><td align='right' style='%1'>%4</td></tr>")
                    .arg(weight, indent, escape(h.title))
                    .arg(h.page + offset);
    }
    html += QStringLiteral("</table>");
    return html;
}

void paintPages(QPainter& painter, QPdfWriter& writer, QTextDocument& doc, int firstNumber, bool& firstPage,
                bool numberFirst) {
    const QSizeF page = doc.pageSize();
    const int count = doc.pageCount();
    QFont footer = doc.defaultFont();
    footer.setPointSizeF(9);
    for (int i = 0; i < count; ++i) {
        if (!firstPage) writer.newPage();
        firstPage = false;
        painter.save();
        painter.translate(0, -i * page.height());
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        doc.drawContents(&painter, clip);
        painter.restore();
        if (i > 0 || numberFirst) {
            painter.save();
            painter.setFont(footer);
            painter.setPen(Qt::darkGray);
            const QRectF foot(0, page.height() + 4, page.width(), painter.fontMetrics().height() * 2);
            painter.drawText(foot, Qt::AlignHCenter | Qt::AlignTop, QString::number(firstNumber + i));
            painter.restore();
        }
    }
}

int usage() {
    std::fputs("usage: cradlewise-make-guide -o OUT.pdf [-I PICTURE_DIR]... GUIDE.md\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString out, source;
    QStringList dirs;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QLatin1String("-I") && i + 1 < args.size())
            dirs << args[++i];
        else if (source.isEmpty() && !args[i].startsWith('-'))
            source = args[i];
        else
            return usage();
    }
    if (out.isEmpty() || source.isEmpty()) return usage();

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cradlewise-make-guide: cannot read %s\n", qPrintable(source));
        return 1;
    }
    // A picture alone on its line gets its text as a caption under it.
    static const QRegularExpression picture(QStringLiteral("^!\\[([^\\]]+)\\]\\(([^)]+)\\)[ \\t]*$"),
                                            QRegularExpression::MultilineOption);
    QString markdown = QString::fromUtf8(in.readAll());
    markdown.replace(picture, QStringLiteral("![\\1](\\2)\n\n*\\1*"));
    dirs.prepend(QFileInfo(source).absolutePath());

    QPdfWriter writer(out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm + 5), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Cradlewise DOC"));
    writer.setCreator(QStringLiteral("Cradlewise"));
    const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
    const QSizeF page(area.width(), area.height() - writer.resolution() * 0.3);  // room for the page number

    QFont base(QStringLiteral("Liberation Serif"));
    base.setPointSizeF(11);

    QTextDocument body;
    body.documentLayout()->setPaintDevice(&writer);
    body.setDefaultFont(base);
    body.setDefaultStyleSheet(QStringLiteral("code { font-family: 'Liberation Mono'; }"));
    body.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QString missing;
    const double toPicture = kPictureDpi / writer.resolution();
    if (!loadPictures(body, dirs, page * toPicture, &missing)) {
        std::fprintf(stderr, "cradlewise-make-guide: picture not found or unreadable: %s (looked in %s)\n",
                     qPrintable(missing), qPrintable(dirs.join(QStringLiteral(", "))));
        return 1;
    }
    std::vector<Heading> headings = collectHeadings(body);
    if (headings.empty()) {
        std::fprintf(stderr, "cradlewise-make-guide: %s has no headings\n", qPrintable(source));
        return 1;
    }
    // The first heading is the guide's title; the rest make the contents.
    const QString title = headings.front().title;
    {
        QTextCursor c(body.begin());
        c.select(QTextCursor::BlockUnderCursor);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTextBlockFormat f = body.begin().blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        QTextCursor(body.begin()).setBlockFormat(f);
    }
    headings = collectHeadings(body);
    // The page size last: the layout starts from the finished document.
    body.setPageSize(page);
    pageNumbers(body, headings);

    QTextDocument front;
    front.documentLayout()->setPaintDevice(&writer);
    front.setDefaultFont(base);
    front.setPageSize(page);
    const QString subtitle = QStringLiteral("User's guide to the string figure tool, version %1").arg(QStringLiteral(CRADLEWISE_VERSION));
    front.setHtml(frontMatter(title, subtitle, headings, 0));
    const int frontPages = front.pageCount();
    front.setHtml(frontMatter(title, subtitle, headings, frontPages));

    QPainter painter(&writer);
    if (!painter.isActive()) {
        std::fprintf(stderr, "cradlewise-make-guide: cannot write %s\n", qPrintable(out));
        return 1;
    }
    bool firstPage = true;
    paintPages(painter, writer, front, 1, firstPage, false);
    paintPages(painter, writer, body, frontPages + 1, firstPage, true);
    painter.end();
    std::printf("%s: %d pages, %zu sections\n", qPrintable(out), frontPages + body.pageCount(), headings.size());
    return 0;
}
