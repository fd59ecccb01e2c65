#include "main/app_theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace qv {

namespace {

// The colour roles of the dark scheme.
constexpr QRgb kPrimary = 0xFF4DA3FF;
constexpr QRgb kOnPrimary = 0xFF04172B;
constexpr QRgb kError = 0xFFFF7A6E;
constexpr QRgb kSurface = 0xFF12161C;
constexpr QRgb kSurfaceContainerLow = 0xFF161B22;
constexpr QRgb kSurfaceContainer = 0xFF1A2029;
constexpr QRgb kSurfaceContainerHigh = 0xFF212833;
constexpr QRgb kSurfaceContainerHighest = 0xFF2A323F;
constexpr QRgb kOnSurface = 0xFFE6EBF2;
constexpr QRgb kOnSurfaceVariant = 0xFF9AA7B8;
constexpr QRgb kOutline = 0xFF4A5568;
constexpr QRgb kOutlineVariant = 0xFF2B3442;
constexpr QRgb kPageBackground = 0xFF0D1117;

}  // namespace

AppTheme quorVanelTheme() {
    AppTheme theme;
    QPalette& p = theme.palette;
    const auto all = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(role, QColor::fromRgba(rgb)); };
    all(QPalette::Window, kPageBackground);
    all(QPalette::WindowText, kOnSurface);
    all(QPalette::Base, kSurfaceContainer);
    all(QPalette::AlternateBase, kSurfaceContainerHigh);
    all(QPalette::Text, kOnSurface);
    all(QPalette::PlaceholderText, kOnSurfaceVariant);
    all(QPalette::Button, kSurfaceContainerHigh);
    all(QPalette::ButtonText, kOnSurface);
    all(QPalette::BrightText, kError);
    all(QPalette::Highlight, kPrimary);
    all(QPalette::HighlightedText, kOnPrimary);
    all(QPalette::Link, kPrimary);
    all(QPalette::ToolTipBase, kSurfaceContainerHighest);
    all(QPalette::ToolTipText, kOnSurface);
    all(QPalette::Light, kSurfaceContainerHighest);
    all(QPalette::Midlight, kSurfaceContainerHigh);
    all(QPalette::Mid, kOutline);
    all(QPalette::Dark, kSurfaceContainerLow);
    all(QPalette::Shadow, kSurface);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(kOnSurfaceVariant));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(kOnSurfaceVariant));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(kOnSurfaceVariant));

    theme.styleSheet =
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: "
            "6px 14px;"
            " font-weight: 600; }"
            "QPushButton:hover { background: %4; }"
            "QPushButton:disabled { color: %5; }"
            "QLineEdit { background: %6; border: 1px solid %7; border-radius: 10px; padding: 10px 12px; }"
            "QLineEdit:focus { border: 1.5px solid %8; }"
            "QCheckBox::indicator { border: 1.5px solid %3; border-radius: 4px; width: 14px; height: 14px; }"
            "QCheckBox::indicator:checked { background: %8; }"
            "QToolTip { background: %9; color: %2; border: 1px solid %7; border-radius: 8px; padding: 4px; }"
            "QDialog { background: %10; }"
            "QMenu { background: %10; border: 1px solid %7; }"
            "QScrollBar:vertical { width: 6px; background: transparent; }"
            "QScrollBar:horizontal { height: 6px; background: transparent; }"
            "QScrollBar::handle { background: rgba(74, 85, 104, 179); border-radius: 3px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }")
            .arg(QColor::fromRgba(kSurfaceContainerHigh).name(), QColor::fromRgba(kOnSurface).name(),
                 QColor::fromRgba(kOutline).name(), QColor::fromRgba(kSurfaceContainerHighest).name(),
                 QColor::fromRgba(kOnSurfaceVariant).name(), QColor::fromRgba(kSurfaceContainer).name(),
                 QColor::fromRgba(kOutlineVariant).name(), QColor::fromRgba(kPrimary).name(),
                 QColor::fromRgba(kSurfaceContainerHighest).name())
            .arg(QColor::fromRgba(kSurfaceContainerLow).name());
    return theme;
}

void applyQuorVanelTheme(QApplication& application) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(fusion);
    const AppTheme theme = quorVanelTheme();
    application.setPalette(theme.palette);
    application.setStyleSheet(theme.styleSheet);
}

}  // namespace qv
