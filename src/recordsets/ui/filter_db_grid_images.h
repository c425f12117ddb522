#pragma once

#include <QList>
#include <QPixmap>

// The grid's own small images, drawn by code so that no picture files are needed.
namespace FilterDBGridImages {

constexpr int Size = 12;

QPixmap clock();
QPixmap discuss();
QPixmap flag();
QPixmap recordMark();

} // namespace FilterDBGridImages
