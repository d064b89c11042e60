#include "pictureopendialog.h"

#include "regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QTranslator>

namespace
{

// The file list writes its dates in the session's language; this writes them in Chinese, in a
// form that also sorts as text.
class ChineseDates : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel()))
                return QLocale(QLocale::Chinese, QLocale::China)
                    .toString(files->lastModified(mapToSource(index)),
                              QStringLiteral("yyyy/MM/dd HH:mm"));
        return QSortFilterProxyModel::data(index, role);
    }
};

// The file list names the kind of each entry through a context that Qt's Chinese texts lack
// ("Folder", "%1 File"); these few are given here.
class FileTypeTexts : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const struct {
            const char *source;
            const char16_t *text;
        } texts[] = {{"Folder", u"文件夹"}, {"File", u"文件"},         {"%1 File", u"%1 文件"},
                     {"Drive", u"驱动器"},  {"Shortcut", u"快捷方式"}, {"Unknown", u"未知"}};
        for (const auto &t : texts)
            if (qstrcmp(source, t.source) == 0) return QString::fromUtf16(t.text);
        return {};
    }
    bool isEmpty() const override { return false; }
};

} // namespace

QString PictureOpenDialog::startFolder(QStandardPaths::StandardLocation kind)
{
    const QString folder = QStandardPaths::writableLocation(kind);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void PictureOpenDialog::prepare(QFileDialog &dialog, QStandardPaths::StandardLocation start)
{
    static FileTypeTexts *const fileTypes = [] {
        auto *texts = new FileTypeTexts;
        QCoreApplication::installTranslator(texts);
        return texts;
    }();
    Q_UNUSED(fileTypes);
    dialog.setDirectory(startFolder(start));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    dialog.setProxyModel(new ChineseDates(&dialog));
    dialog.resize(QSize(800, 520).expandedTo(dialog.sizeHint()));
}

PictureOpenDialog::PictureOpenDialog(QWidget *parent) : QFileDialog(parent)
{
    // The preview needs Qt's own dialog; a platform dialog cannot host it.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilter(filterText());

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("imgPreview"));
    m_preview->setFixedSize(200, 200);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);

    prepare(*this, QStandardPaths::PicturesLocation);

    applyPatterns();
    connect(this, &QFileDialog::filterSelected, this, [this] { applyPatterns(); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { applyPatterns(); });
    connect(this, &QFileDialog::currentChanged, this, &PictureOpenDialog::showPreview);
    // A file chosen before the folder is listed gets no change signal; show it once listed.
    if (auto *model = findChild<QFileSystemModel *>()) {
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] {
            const QStringList files = selectedFiles();
            if (files.size() == 1) showPreview(files.first());
        });
    }
}

QString PictureOpenDialog::formatNames()
{
    return QStringLiteral("JPG、BMP、GIF");
}

QString PictureOpenDialog::filterText()
{
    return QStringLiteral("图片：%1 (*.jpg *.jpeg *.bmp *.gif)").arg(formatNames());
}

// What the picture window converts; other pictures would be chosen and then silently dropped.
QStringList PictureOpenDialog::picturePatterns()
{
    return {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
            QStringLiteral("*.gif")};
}

void PictureOpenDialog::applyPatterns()
{
    // The filter text splits into no usable pattern, so the list's model gets the real
    // ones; without QDir::CaseSensitive they match in any letter case.
    if (auto *model = findChild<QFileSystemModel *>()) {
        model->setFilter(model->filter() & ~QDir::CaseSensitive);
        model->setNameFilters(picturePatterns());
    }
}

void PictureOpenDialog::showPreview(const QString &path)
{
    m_preview->clear();
    QFile file;
    if (!RegularFile::openForReading(file, path)) return;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 200 || size.height() > 200))
        reader.setScaledSize(size.scaled(m_preview->size(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull()) m_preview->setPixmap(QPixmap::fromImage(image));
}
