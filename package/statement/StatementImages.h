#pragma once
// The statement application's pictures, drawn in code so that the build can
// make them anywhere: no display and no picture files are needed.

#include <QImage>
#include <QString>

#include <vector>

namespace kx::statement {

// One picture of the publication: its file name inside the "images" folder,
// its size in pixels and the function that draws it.
struct StatementImage {
    QString fileName;
    int width;
    int height;
    QImage (*draw)(int width, int height);
};

// Every picture of the publication, in the order the package stores them.
const std::vector<StatementImage>& statementImages();

// Draws every picture into folder (created when missing) as 8-bit RGBA PNG.
// Each file is replaced only once it is complete. Returns false and sets
// error when a file cannot be written.
bool writeStatementImages(const QString& folder, QString* error);

// The sizes, in pixels, of the application icon that the desktop's icon theme
// looks for.
const std::vector<int>& statementIconSizes();

// Writes the application icon, cut from the splash picture's statement pages,
// as <folder>/<size>x<size>/apps/<name>.png for every icon size. Returns false
// and sets error when a file cannot be written.
bool writeStatementIcons(const QString& folder, const QString& name, QString* error);

} // namespace kx::statement
