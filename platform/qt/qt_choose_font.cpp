// The font dialog: the installed fixed-pitch families that hold Latin letters
// and the kanji, each once, and a cell height in pixels. Qt does not mark IPAGothic or VL Gothic
// fixed-pitch, so a family counts as fixed-pitch when its narrow and wide Latin letters advance
// alike.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QRawFont>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"

namespace {

bool MeasuresFixedPitch(const QString& family) {
    QFont font(family);
    font.setPixelSize(32);
    font.setStyleStrategy(QFont::NoFontMerging);
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0) return false;
    const QFontMetricsF fm(font);
    const double i = fm.horizontalAdvance(QLatin1Char('i'));
    return i > 0 && i == fm.horizontalAdvance(QLatin1Char('W')) &&
           i == fm.horizontalAdvance(QLatin1Char('.')) &&
           i == fm.horizontalAdvance(QLatin1Char('m'));
}

// The cell width that CreateFontIndirect gives this family at height when
// no width is asked for.
int NaturalWidth(const QString& family, int height) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    const QByteArray face = EncodeShiftJis(family).left(LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    auto* font = static_cast<QtFont*>(ToObject(CreateQtFont(&lf)));
    const int width = font->cellWidth;
    delete font;
    return width;
}

// The bytes of text that fit in size - 1 bytes of Shift_JIS without splitting a character.
QByteArray FitFaceName(const QString& text) {
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray piece = EncodeShiftJis(text.mid(i, n));
        if (out.size() + piece.size() > LF_FACESIZE - 1) break;
        out += piece;
        i += n - 1;
    }
    return out;
}

// A family that shows the screen holds the Latin letters and the kanji of
// JIS X 0208 itself, not through another font that Qt would merge in.
bool HoldsLatinAndKanji(const QString& family) {
    QFont font(family);
    font.setPixelSize(32);
    font.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    // Latin, the kana, and the first and last kanji of the two levels.
    for (char32_t c : {U'A', U'z', U'0', U'あ', U'ア', U'亜', U'腕', U'弌', U'熙'}) {
        if (!raw.supportsCharacter(c)) return false;
    }
    return true;
}

}  // namespace

QStringList FixedPitchFamilies() {
    static const QStringList families = [] {
        QStringList list;
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            // A family of two foundries is listed as "Family [foundry]" twice.
            const QString name =
                QString(family).remove(QRegularExpression(QStringLiteral(" \\[[^]]*\\]$")));
            if (list.contains(name) || !HoldsLatinAndKanji(name)) continue;
            if (QFontDatabase::isFixedPitch(name) || MeasuresFixedPitch(name)) list << name;
        }
        return list;
    }();
    return families;
}

BOOL ChooseQtFont(CHOOSEFONT* record) {
    if (record == nullptr || record->lpLogFont == nullptr) return FALSE;
    LOGFONT& logFont = *record->lpLogFont;
    const QByteArray face(logFont.lfFaceName,
                          static_cast<int>(qstrnlen(logFont.lfFaceName, LF_FACESIZE)));
    const QString current = FamilyForFace(DecodeShiftJis(face));
    const int currentHeight = logFont.lfHeight > 0   ? logFont.lfHeight
                              : logFont.lfHeight < 0 ? -logFont.lfHeight
                                                     : 16;

    QtWindow* owner = ToWindow(record->hwndOwner);
    QDialog dialog(IsLiveWindow(owner) ? owner->widget.data() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* list = new QListWidget(&dialog);
    list->addItems(FixedPitchFamilies());
    auto* height = new QSpinBox(&dialog);
    height->setRange(4, 128);
    height->setSuffix(QStringLiteral(" px"));
    height->setValue(std::clamp(currentHeight, 4, 128));
    auto* sample = new QLabel(QString::fromUtf8("AaBbYyZz 0123 漢字かなｶﾅ ¥"), &dialog);
    sample->setMinimumHeight(48);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Height:"), height);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addLayout(form);
    layout->addWidget(sample);
    layout->addWidget(buttons);

    auto updateSample = [list, height, sample] {
        QFont font(list->currentItem() != nullptr ? list->currentItem()->text() : QString());
        font.setPixelSize(height->value());
        sample->setFont(font);
    };
    QObject::connect(list, &QListWidget::currentRowChanged, updateSample);
    QObject::connect(height, &QSpinBox::valueChanged, updateSample);
    const QList<QListWidgetItem*> match = list->findItems(current, Qt::MatchFixedString);
    list->setCurrentRow(match.isEmpty() ? 0 : list->row(match.first()));
    updateSample();

    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr) return FALSE;
    const QString family = list->currentItem()->text();
    const int chosenHeight = height->value();
    const QByteArray name = FitFaceName(family);
    std::fill(std::begin(logFont.lfFaceName), std::end(logFont.lfFaceName), '\0');
    std::copy(name.begin(), name.end(), logFont.lfFaceName);
    logFont.lfHeight = static_cast<int16_t>(chosenHeight);
    logFont.lfWidth = static_cast<int16_t>(NaturalWidth(family, chosenHeight));
    logFont.lfPitchAndFamily = FIXED_PITCH;
    const bool japanese = QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
    logFont.lfCharSet = japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    record->iPointSize = static_cast<int>(std::lround(chosenHeight * 72.0 / 96.0 * 10));
    return TRUE;
}
