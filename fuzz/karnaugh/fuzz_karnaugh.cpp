// Arbitrary bytes as a typed expression (first byte even) or as a map file (first byte odd),
// followed by the commands that read the resulting map.
#include "AnsiString.h"
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "Expression.h"
#include "MapFile.h"
#include "Minimiser.h"
#include "PlatformErrors.h"
#include "lesvariables.h"

#include <cstdint>
#include <cstdlib>

using namespace karnaugh;

namespace {

// The one calculator of this harness.
lesvariables lv;

// The one-pass map fill must agree with the rule-by-rule reduction of the same letter form.
void CheckOneCell() {
    QByteArray text = ansi::toShortString(lv.Controls.Edit9);
    NameTable names;
    if (!TokenizeExpression(text, names).ok)
        return;
    const auto compiled = CompiledExpression::compile(text);
    LetterValues values{};
    values[0] = values[3] = true; // column 2 and row 3 of a four-variable map, say
    const auto digit = EvaluateExpression(text, values);
    if (digit.has_value() != compiled.has_value())
        std::abort();
}

void RunCommands() {
    NextImplicant(lv);
    NextImplicant(lv);
    PreviousImplicant(lv);
    lv.MouseX = 40;
    lv.MouseY = 20;
    ToggleCellAtMouse(lv);
    InvertMap(lv);
    BuildClipboardMemo(lv);
    if (lv.ResultText.size() > 255 || lv.ImplicantText.size() > 255)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    lv = lesvariables{};
    PrepareCalculator(lv);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        lv.Controls.Edit9 = ansi::toUnicode(bytes.left(400));
        CheckOneCell();
        FillMapFromExpression(lv);
        if (lv.VarCount > 0)
            RecomputeFromGrid(lv);
    } else {
        try {
            ApplyMapFile(lv, ParseMapFile(bytes, QStringLiteral("fuzz.kaw")));
        } catch (const PlatformError&) {
            return 0;
        }
    }
    RunCommands();
    return 0;
}
