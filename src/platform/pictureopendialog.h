#pragma once

#include <QFileDialog>
#include <QStandardPaths>

class QLabel;

// File-open dialog for background pictures: several files at once, a preview of the picture
// under the cursor, the picture files listed in any letter case.
class PictureOpenDialog : public QFileDialog
{
    Q_OBJECT
public:
    explicit PictureOpenDialog(QWidget *parent = nullptr);

    // The formats the picture window takes, named the one way every text uses (the picture
    // button's order: "JPG、BMP、GIF"), the dialog's one filter entry, and its patterns.
    static QString formatNames();
    static QString filterText();
    static QStringList picturePatterns();

    // What the program's file dialogs share: at least 800 x 520, enough for the whole path,
    // the names and a preview; dates and file types in the program's Chinese, whatever the
    // session's language; opened in the user's folder for such files (pictures, documents),
    // not the program's.
    static void prepare(QFileDialog &dialog, QStandardPaths::StandardLocation start);
    // The folder of that kind when it exists, else the home folder.
    static QString startFolder(QStandardPaths::StandardLocation kind);

private:
    void applyPatterns();
    void showPreview(const QString &path);

    QLabel *m_preview = nullptr;
};
