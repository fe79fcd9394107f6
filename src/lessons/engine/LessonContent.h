#pragma once
// A worked example as data: what stands on a lesson tab (text, place, font, picture) and what
// each step does to it. The player in LessonPlayer.h builds and runs it; nothing here knows about
// widgets. The four lessons themselves are in Lessons.h.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace lessons {

using Rgb = unsigned; // 0xRRGGBB

constexpr Rgb kBlack = 0x000000;
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kLime = 0x00FF00;
constexpr Rgb kRed = 0xFF0000;
constexpr Rgb kBlue = 0x0000FF;
constexpr Rgb kFuchsia = 0xFF00FF;
constexpr Rgb k3DLight = 0xE3E3E3;

struct Font {
    int px = 11;
    bool bold = false;
};

enum class ItemKind {
    Label,       // autosized text
    Panel,       // a filled rectangle with a bevel that holds other items
    Picture,     // a drawn picture at its stored size
    Button,      // a step, result or restart button
    CommentPane, // the read-only rich-text pane of explanations
};

enum class Bevel { None, Lowered, Soft, Flat };

enum class PictureKind {
    None,
    Grid,         // table lines; the heading rows and columns shaded
    MapCorner,    // "X1X2" over a rule over "X3X4"
    MapHeading,   // two variables, negation drawn as an overbar
    VerticalLine, // a separator or an input bus
    Inverter,
    AndGate,
    OrGate,
    Wire, // polylines in tab coordinates, with dots where they leave a bus
};

struct Picture {
    PictureKind kind = PictureKind::None;
    QSize size;
    // Grid
    int columns = 0, rows = 0, headingColumns = 0, headingRows = 0, firstColumnWidth = 0;
    // MapHeading: variables `firstVariable` and `firstVariable + 1`, each plain or negated.
    int firstVariable = 0;
    bool firstNegated = false, secondNegated = false;
    bool lime = false;
    // VerticalLine
    Rgb colour = kBlack;
    // Wire: each path a polyline in the coordinates of the tab, joined to the picture's place.
    QList<QList<QPoint>> paths;
    QList<QPoint> dots;
};

// Where the leads of a circuit element's picture lie, in its own coordinates: inputs run from
// x = 0 to `inputEnd`, the output from `outputStart` to the right edge.
struct Leads {
    QList<int> inputs; // y of each input, top to bottom
    int output = 0;
    int inputEnd = 0, outputStart = 0;
};
Leads elementLeads(PictureKind kind);

struct Item {
    QString name;
    ItemKind kind = ItemKind::Label;
    QString parent; // the panel it lies in; empty for the tab itself
    QRect box;      // Left, Top and, except for autosized labels, Width and Height
    QString text;
    Font font;
    Rgb colour = kBlack;
    bool visible = true;
    bool enabled = true;       // buttons
    bool rightAligned = false; // an autosized label that keeps its right edge when its text changes
    QString hint;
    // A picture's text for a screen reader; empty: said by its kind, or hidden when it only
    // decorates (grids, lines, wires).
    QString alt;
    Bevel bevel = Bevel::None;
    std::optional<Rgb> background; // panels, always opaque (none: the colour of the tab); labels
    Picture picture;
};

struct TextCopy {
    QString from, to;
};
struct TextSet {
    QString item, text;
};
struct Recolour {
    QString item;
    Rgb colour;
};
struct TextJoin {
    QString target;
    QStringList sources;
    QString separator;
};

// One step, in the order its stages run: highlight, before-pause changes, the pause (only when
// something is highlighted), restore, reveal, comment, hand-over.
struct Step {
    QString button;
    QStringList highlight; // labels shown in lime during the pause
    QStringList overlays;  // pictures shown during the pause only
    QList<TextCopy> copyBefore;
    QStringList showBefore;
    QStringList show, hide;
    QList<Recolour> recolour;
    QList<TextSet> texts;
    std::optional<TextJoin> join;
    std::optional<QString> comment;
    QString next;            // the button shown next; empty on the last step
    bool enableNext = false; // the result button is enabled as it appears
    bool last = false;       // the result button stays visible, disabled, beside the restart button

    bool pauses() const { return !highlight.isEmpty() || !overlays.isEmpty(); }
};

struct Lesson {
    QString name;
    QList<Item> items; // in creation order: later items lie above earlier ones
    QList<Step> steps;
    QString startButton, restartButton, resultButton, commentPane;

    const Item* item(const QString& itemName) const;
};

} // namespace lessons
