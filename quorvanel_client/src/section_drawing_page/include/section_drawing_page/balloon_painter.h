#pragma once

// The position-number balloons of the marks layer: a dark pill with a red outline around each
// placed part name. UI thread.

#include <QStaticText>
#include <QString>

class QPainter;

namespace qv {

class SectionDrawingPageState;

// Paints the page's balloons (SectionDrawingPageState::balloons) in placement order.
void paintBalloons(QPainter& painter, const SectionDrawingPageState& page);

// The laid-out text of a balloon, kept for the process and reused at every paint. Before each
// look-up a cache holding more than kPozTextLimit texts is emptied.
inline constexpr int kPozTextLimit = 4000;
const QStaticText& pozText(const QString& text);
int pozTextCount();

}  // namespace qv
