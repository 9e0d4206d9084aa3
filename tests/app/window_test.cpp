// The main window on the offscreen platform: controls, groups, the spin
// control, hints, and runs through the real conversion in a scratch folder.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/build_settings.h"
#include "app/caption_fit.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/up_down.h"
#include "caption_pixels.h"
#include "catalogue_records.h"
#include "sao_catalogue.h"

namespace {

using window_test::read_file;
using window_test::record_magnitudes;

struct box_seen {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    qsizetype buttons;
    bool has_ok;
    Qt::WindowModality modality;
};

// Answers every message box that opens while it exists: notes what the box
// showed and presses its OK button.
class box_answerer : public QObject {
public:
    box_answerer() {
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(5);
    }
    std::vector<box_seen> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen.push_back({box->text(), box->windowTitle(), box->icon(), box->buttons().size(),
                        box->button(QMessageBox::Ok) != nullptr, box->windowModality()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
    QTimer timer_;
};

QString shown_text(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return QStringLiteral("<no text>");
}

// Tab from Button1 round the window and back; the names of the stops.
QStringList tab_stops(TForm1& form) {
    form.Button1->setFocus();
    QStringList stops;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == form.Button1) break;
    }
    return stops;
}

// The window in the face `family`, shown.
std::unique_ptr<TForm1> form_in(const QString& family) {
    window_services services;
    services.font_family = family;
    auto form = std::make_unique<TForm1>(services);
    form->show();
    return form;
}

// The default catalogue: one star for every magnitude from -1.9 to 16.0;
// the default limit 14.0 takes 160 of them.
std::vector<int> every_tenth() {
    std::vector<int> tenths;
    for (int t = -19; t <= 160; ++t) tenths.push_back(t);
    return tenths;
}
constexpr int stars_to_14 = 160;

const char* const last_progress = "Now doing magnitude: 14.0 to 14.0    Stars done: 160";

}  // namespace

class window_test_case : public QObject {
    Q_OBJECT

private slots:
    void init() {
        scratch_ = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch_->isValid());
        QVERIFY(QDir::setCurrent(scratch_->path()));
        QVERIFY(window_test::write_sao_catalogue("sao_complete.txt", every_tenth()));
    }
    void cleanup() {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        scratch_.reset();
    }

    void initial_state() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form.StatusBar1->currentMessage(), QString());
        QCOMPARE(QApplication::focusWidget(), form.Button1);

        const std::pair<const char*, const char*> texts[] = {
            {"Label_epoch", "Epoch  (take current or next year so star proper motion is "
                            "compensated correctly for that year"},
            {"Label1", "Maximum magnitude [0.1] So value 130 is equivalent to magnitude13.0 ."},
            {"Label4", "Hold F4  key  to stop"},
            {"Label2", "2015-6-2"},
            {"Button1", "Start"},
            {"RadioGroup1", "Sorting accuracy"},
            {"RadioButton1", "Sorting at 0.1 magnitude  accuracy (best). "},
            {"RadioButton2", "Sorting at 1.0 magnitude  accuracy (medium)."},
            {"RadioButton3", "Sorting at 3.0 magnitude accuracy (poor)."},
            {"RadioButton4", "No sorting on magnitude, Very fast for testing. Set  in TAVIR star "
                             "density to maximum to see stars."},
            {"GroupBox1", "Location of catalogue input files."},
            {"PPM_catalogue", "ppm_complete.txt"},
            {"SAO_catalogue", "sao_complete.txt"},
            {"SAOcat", "SAO catalogue"},
            {"ppmcat", "PPM catalogue"},
            {"magedit", "140"},
            {"epoch1", "2016"},
            {"powerdown_enabled", "Power down after completion"},
        };
        for (const auto& [name, text] : texts) {
            const QWidget* w = form.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(w, name);
            QCOMPARE(shown_text(w), QString::fromLatin1(text));
        }

        const std::pair<QAbstractButton*, bool> checked[] = {
            {form.RadioButton1, true}, {form.RadioButton2, false}, {form.RadioButton3, false},
            {form.RadioButton4, false}, {form.SAOcat, true},       {form.ppmcat, false},
            {form.powerdown_enabled, false}};
        for (const auto& [button, state] : checked) QCOMPARE(button->isChecked(), state);
        QCOMPARE(form.spin_position(), 140);
        QCOMPARE(form.Label4->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    void layout() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Offscreen the logical DPI is 96: the font's text height against
        // 16, or more where a caption needs it.
        const tavirconv::window_scale scale = form.scale();
        QVERIFY(scale.factor() >= QFontMetrics(form.font()).height() / 16.0);
        const auto at96 = [&scale](int left, int top, int width, int height) {
            return QRect(scale(left), scale(top), scale(width), scale(height));
        };
        struct place {
            const char* name;
            const char* parent;
            int left, top, width, height;
        };
        const place table[] = {
            {"Label_epoch", "client", 200, 267, 544, 16},
            {"Label1", "client", 200, 229, 419, 16},
            {"Label4", "client", 512, 480, 121, 16},
            {"Label2", "client", 768, 499, 50, 16},
            {"Button1", "client", 120, 464, 75, 25},
            {"RadioGroup1", "client", 21, 307, 777, 129},
            {"RadioButton1", "client", 48, 331, 625, 17},
            {"RadioButton2", "client", 48, 355, 625, 17},
            {"RadioButton3", "client", 48, 379, 361, 17},
            {"RadioButton4", "client", 48, 403, 617, 17},
            {"GroupBox1", "client", 24, 40, 777, 161},
            {"PPM_catalogue", "GroupBox1", 16, 72, 281, 24},
            {"SAO_catalogue", "GroupBox1", 16, 32, 281, 24},
            {"SAOcat", "GroupBox1", 328, 40, 113, 17},
            {"ppmcat", "GroupBox1", 328, 72, 113, 17},
            {"magedit", "client", 24, 224, 121, 24},
            {"UpDown1", "client", 145, 224, 20, 24},
            {"epoch1", "client", 24, 264, 121, 24},
            {"powerdown_enabled", "client", 512, 456, 233, 17},
        };
        for (const place& p : table) {
            const QWidget* w = form.findChild<QWidget*>(QLatin1String(p.name));
            QVERIFY2(w, p.name);
            QCOMPARE(w->parentWidget()->objectName(), QLatin1String(p.parent));
            QCOMPARE(w->geometry(), at96(p.left, p.top, p.width, p.height));
        }
        // The client area is 870 x 537, the status bar its bottom 19 pixels.
        QCOMPARE(form.geometry().size(), QSize(scale(870), scale(537)));
        QCOMPARE(form.StatusBar1->geometry(), QRect(0, scale(537) - scale(19), scale(870), scale(19)));
        QVERIFY(form.StatusBar1->isSizeGripEnabled());
        // The sorting buttons lie above their frame.
        const QWidget* client = form.centralWidget();
        QCOMPARE(client->childAt(form.RadioButton3->geometry().center()), form.RadioButton3);

        // Resizing moves only the status bar, which keeps to the bottom edge.
        const QRect button = form.Button1->geometry();
        form.resize(900, 640);
        QTRY_COMPARE(form.StatusBar1->geometry(), QRect(0, 640 - scale(19), 900, scale(19)));
        QCOMPARE(form.Button1->geometry(), button);
        QCOMPARE(form.RadioGroup1->geometry(), at96(21, 307, 777, 129));
    }

    // Every caption of the form shows whole in its control, in a face of
    // about the layout's proportions and in one far wider for its height.
    void captions_whole_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("Liberation Sans") << "Liberation Sans";
        QTest::newRow("Liberation Mono") << "Liberation Mono";
    }
    void captions_whole() {
        QFETCH(QString, family);
        const std::unique_ptr<TForm1> shown = form_in(family);
        TForm1& form = *shown;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(QFontInfo(form.font()).family(), family);
        const double height_ratio = QFontMetrics(form.font()).height() / 16.0;
        QVERIFY(form.scale().factor() >= height_ratio);
        if (family.contains(QLatin1String("Mono"))) QVERIFY(form.scale().factor() > height_ratio);

        int checked = 0;
        for (const tavirconv::form::control& c : tavirconv::form::controls) {
            if (!tavirconv::form::has_fixed_caption(c.kind)) continue;
            QWidget* w = form.findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(w, c.name);
            const int text = w->fontMetrics().horizontalAdvance(QString::fromLatin1(c.text));
            // The room the style gives the text at the control's real size.
            int room = 0;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                room = label->contentsRect().width();
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                QStyleOptionGroupBox option;
                option.initFrom(box);
                option.text = box->title();
                option.lineWidth = 1;
                option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
                option.textAlignment = box->alignment();
                const QRect title =
                    box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
                room = title.right() < box->width() && title.left() >= 0 ? title.width() : 0;
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                QStyle::SubElement contents = QStyle::SE_PushButtonContents;
                if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
                if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
                if (auto* push = qobject_cast<QPushButton*>(button); push && push->autoDefault())
                    option.features |= QStyleOptionButton::AutoDefaultButton;
                room = button->style()->subElementRect(contents, &option, button).width();
            }
            QVERIFY2(text <= room, qPrintable(QStringLiteral("%1: text %2 px, room %3 px")
                                                  .arg(QLatin1String(c.name)).arg(text).arg(room)));
            QVERIFY2(w->fontMetrics().height() <= w->height(), c.name);
            ++checked;
        }
        QCOMPARE(checked, 14);
    }

    // The window as a person sees it on this screen: every caption's pixels
    // on the screen against those its text draws whole in the control's
    // font and colours on a blank image, and the window wholly within the
    // work area at its full size. Run on screens of 96, 120 and 144 ppi
    // too (CMakeLists.txt).
    void seen_on_screen_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("DejaVu Sans") << "DejaVu Sans";
        QTest::newRow("Liberation Sans") << "Liberation Sans";
    }
    void seen_on_screen() {
        QFETCH(QString, family);
        const std::unique_ptr<TForm1> shown = form_in(family);
        TForm1& form = *shown;
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(QFontInfo(form.font()).family(), family);
        QScreen* screen = form.screen();

        const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!shot.isNull());
        const caption_pixels::image on_screen{shot.width(), shot.height(),
                                              reinterpret_cast<const std::uint32_t*>(shot.constBits())};
        QStringList cut;
        for (const tavirconv::form::control& c : tavirconv::form::controls) {
            if (!tavirconv::form::has_fixed_caption(c.kind)) continue;
            QWidget* w = form.findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(w, c.name);
            const QString text = QString::fromLatin1(c.text);
            const bool push = c.kind == tavirconv::form::control_kind::push_button;
            const QColor ground = w->palette().color(push ? QPalette::Button : QPalette::Window);
            const QColor ink = w->palette().color(push ? QPalette::ButtonText : QPalette::WindowText);
            // The text starts within the control, a frame's title on its top edge.
            const QRect r(w->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), w->size());
            const bool frame = c.kind == tavirconv::form::control_kind::group_box ||
                               c.kind == tavirconv::form::control_kind::radio_frame;
            // The text alone, with room around it for glyphs that reach past
            // their advance. A centred caption (a push button's, a frame's
            // title) starts between two pixels: half of what its advance
            // leaves over from a box of even or of odd width.
            const QFontMetrics metrics = w->fontMetrics();
            const int margin = metrics.height();
            const qreal advance = QFontMetricsF(w->font()).horizontalAdvance(text);
            const qreal centred = std::ceil(advance / 2) - advance / 2;
            caption_pixels::count seen;
            for (const qreal start : {0.0, centred, std::fmod(centred + 0.5, 1.0)}) {
                QImage alone(metrics.horizontalAdvance(text) + 2 * margin, metrics.height() + 2 * margin,
                             QImage::Format_RGB32);
                alone.fill(ground);
                QPainter painter(&alone);
                painter.setFont(w->font());
                painter.setPen(ink);
                painter.drawText(QPointF(margin + start, margin + metrics.ascent()), text);
                painter.end();
                const caption_pixels::image whole{alone.width(), alone.height(),
                                                  reinterpret_cast<const std::uint32_t*>(alone.constBits())};
                const caption_pixels::count here = caption_pixels::find_caption(
                    on_screen, whole, ground.rgb(), r.left() - 2 - margin, r.top() - 3 - margin,
                    r.right() + 1 - margin, (frame ? r.top() + 4 : r.bottom() + 1) - margin);
                if (seen.whole == 0 || here.drawn - here.whole > seen.drawn - seen.whole) seen = here;
            }
            qInfo("%s: shows %d px of %d px", c.name, seen.drawn, seen.whole);
            if (!seen.is_whole())
                cut << QStringLiteral("%1 (%2 of %3 px)").arg(QLatin1String(c.name)).arg(seen.drawn).arg(seen.whole);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut: ") + cut.join(QStringLiteral(", "))));

        const QRect work = screen->availableGeometry();
        const QRect window = form.frameGeometry();
        qInfo("at %.0f ppi: window %d,%d %dx%d, work area %d,%d %dx%d", screen->logicalDotsPerInchY(), window.x(),
              window.y(), window.width(), window.height(), work.x(), work.y(), work.width(), work.height());
        QVERIFY(work.contains(window));
        QCOMPARE(form.size(), QSize(form.scale()(tavirconv::form::client_width),
                                    form.scale()(tavirconv::form::client_height)));
    }

    void radio_groups_and_tab_order() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(tab_stops(form),
                 QStringList({"RadioButton1", "PPM_catalogue", "SAO_catalogue", "SAOcat",
                              "magedit", "epoch1", "powerdown_enabled", "Button1"}));

        QTest::mouseClick(form.RadioButton3, Qt::LeftButton);
        QVERIFY(form.RadioButton3->isChecked());
        QVERIFY(!form.RadioButton1->isChecked() && !form.RadioButton2->isChecked() &&
                !form.RadioButton4->isChecked());
        QVERIFY(form.SAOcat->isChecked() && !form.ppmcat->isChecked());

        QTest::mouseClick(form.ppmcat, Qt::LeftButton);
        QVERIFY(form.ppmcat->isChecked() && !form.SAOcat->isChecked());
        QVERIFY(form.RadioButton3->isChecked());

        // The checked button of each group is the group's only tab stop.
        QCOMPARE(tab_stops(form),
                 QStringList({"RadioButton3", "PPM_catalogue", "SAO_catalogue", "ppmcat",
                              "magedit", "epoch1", "powerdown_enabled", "Button1"}));
    }

    void spin_position_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("valid") << "95" << 95;
        QTest::newRow("lowest") << "20" << 20;
        QTest::newRow("highest") << "234" << 234;
        QTest::newRow("below range") << "19" << 140;
        QTest::newRow("above range") << "235" << 140;
        QTest::newRow("letters") << "abc" << 140;
        QTest::newRow("digits and letters") << "95a" << 140;
        QTest::newRow("empty") << "" << 140;
        QTest::newRow("blanks around") << " 95 " << 95;
        QTest::newRow("plus sign") << "+95" << 95;
        QTest::newRow("leading zeros") << "0095" << 95;
        QTest::newRow("minus sign") << "-95" << 140;
        QTest::newRow("blank inside") << "9 5" << 140;
        QTest::newRow("group separator") << "1,00" << 140;
        QTest::newRow("huge") << "99999999999999999999" << 140;
    }
    void spin_position() {
        QFETCH(QString, text);
        QFETCH(int, position);
        TForm1 form;
        form.magedit->setText(text);
        QCOMPARE(form.spin_position(), position);
        QCOMPARE(form.magedit->text(), text);
    }

    void spin_arrows() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto click = [](QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); };

        form.magedit->setText("234");
        click(form.UpDown1->up_arrow());
        QCOMPARE(form.magedit->text(), QStringLiteral("234"));
        click(form.UpDown1->down_arrow());
        QCOMPARE(form.magedit->text(), QStringLiteral("233"));

        form.magedit->setText("20");
        click(form.UpDown1->down_arrow());
        QCOMPARE(form.magedit->text(), QStringLiteral("20"));

        // The keys work on the box; a step starts from the typed value if it
        // is valid, else from the last valid position.
        form.magedit->setFocus();
        form.magedit->setText("95");
        QTest::keyClick(form.magedit, Qt::Key_Up);
        QCOMPARE(form.magedit->text(), QStringLiteral("96"));
        form.magedit->setText("x");
        QTest::keyClick(form.magedit, Qt::Key_Down);
        QCOMPARE(form.magedit->text(), QStringLiteral("95"));
        QCOMPARE(form.spin_position(), 95);
    }

    void hints() {
        TForm1 form;
        const QString cds = QStringLiteral(TAVIRCONV_CATALOGUE_SERVER);
        const std::pair<QWidget*, QString> expected[] = {
            {form.SAO_catalogue, "Download suppl_1.dat, suppl_2.dat, tyc2.dat.01, "
                                 "tyc2.dat.02... files from: " + cds + "/cats/I/259/"},
            {form.PPM_catalogue, "Download files from: " + cds + "/cats/I/322A/UCAC4/"},
            {form.magedit, "Sort up to this magnitude"},
            {form.epoch1, "Epoch will be used to calculate the star position for this year or "
                          "part of the year."},
            {form.powerdown_enabled, "If selected, shutdown computer after completion."},
        };
        QSet<QWidget*> hinted;
        for (const auto& [w, hint] : expected) {
            QCOMPARE(w->toolTip(), hint);
            QCOMPARE(w->toolTipDuration(), 2500);
            QCOMPARE(w->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, w), 500);
            hinted.insert(w);
        }
        QVERIFY(form.toolTip().isEmpty());
        for (QWidget* w : form.findChildren<QWidget*>())
            QVERIFY2(hinted.contains(w) == !w->toolTip().isEmpty(), qPrintable(w->objectName()));
    }

    void run_shows_progress_and_ready() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QSignalSpy captions(&form, &QWidget::windowTitleChanged);
        QSignalSpy status_texts(form.StatusBar1, &QStatusBar::messageChanged);
        box_answerer boxes;

        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QVERIFY(!form.running());
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        const box_seen& ready = boxes.seen[0];
        QCOMPARE(ready.text, QStringLiteral("Ready.   Stars done:160"));
        QCOMPARE(ready.caption, QStringLiteral("Ready"));
        QCOMPARE(ready.icon, QMessageBox::Information);
        QCOMPARE(ready.buttons, 1);
        QVERIFY(ready.has_ok);
        QCOMPARE(ready.modality, Qt::ApplicationModal);

        // One progress line per band (132 with the defaults), the last one kept.
        QCOMPARE(captions.size(), 132);
        QCOMPARE(status_texts.size(), 132);
        QCOMPARE(captions.first().first().toString(),
                 QStringLiteral("Now doing magnitude: -2.0 to 1.0    Stars done: 30"));
        QCOMPARE(form.windowTitle(), QLatin1String(last_progress));
        QCOMPARE(form.StatusBar1->currentMessage(), QLatin1String(last_progress));
        QCOMPARE(read_file("sao_tavr.dat").size(), 111 + 11 * stars_to_14);

        // Return and Space press Start while it has the focus.
        form.Button1->setFocus();
        QTest::keyClick(form.Button1, Qt::Key_Return);
        QTest::keyClick(form.Button1, Qt::Key_Space);
        QCOMPARE(boxes.seen.size(), std::size_t{3});
    }

    void epoch_turns_red_and_back() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        const QColor normal = form.epoch1->palette().color(QPalette::Base);
        const QColor text = form.epoch1->palette().color(QPalette::Text);

        form.epoch1->setText("20l6");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.epoch1->palette().color(QPalette::Base), QColor(255, 0, 0));
        QCOMPARE(form.epoch1->palette().color(QPalette::Text), text);
        QVERIFY(boxes.seen.empty());
        QVERIFY(!QFile::exists("sao_tavr.dat"));

        form.epoch1->setText("2016");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.epoch1->palette().color(QPalette::Base), normal);
        QCOMPARE(boxes.seen.size(), std::size_t{1});
    }

    void message_boxes_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("shown");
        QTest::newRow("information") << int(tavirconv::message_icon::information)
                                     << int(QMessageBox::Information);
        QTest::newRow("error") << int(tavirconv::message_icon::error) << int(QMessageBox::Critical);
    }
    void message_boxes() {
        QFETCH(int, icon);
        QFETCH(int, shown);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString copied;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        {
            box_answerer fallback;  // closes the box if the keys above did not
            form.show_message("<b>5 < 6</b>", "Caption", tavirconv::message_icon(icon));
            QCOMPARE(fallback.seen.size(), std::size_t{0});
        }
        // The text is shown as it is, and copied with the caption and button.
        QCOMPARE(copied, QStringLiteral("---------------------------\nCaption\n"
                                        "---------------------------\n<b>5 < 6</b>\n"
                                        "---------------------------\nOK   \n"
                                        "---------------------------\n"));

        box_answerer boxes;
        form.show_message("text", "Caption", tavirconv::message_icon(icon));
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Icon(shown));
        QCOMPARE(boxes.seen[0].buttons, 1);
        QVERIFY(boxes.seen[0].has_ok);
    }

    void short_header_write_shows_error_box() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        // Files may grow to 50 bytes only: the header write comes up short.
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        const auto previous_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = previous;
        small.rlim_cur = 50;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previous_signal);

        QCOMPARE(boxes.seen.size(), std::size_t{1});
        QCOMPARE(boxes.seen[0].text, QStringLiteral("ERROR !!! Can\"t create file files. Close TAVIR"));
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].buttons, 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    }

    void escaped_error_shows_error_box_and_window_goes_on() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        // A folder where the database file should go cannot be written.
        QVERIFY(QDir().mkdir("sao_tavr.dat"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Cannot write sao_tavr.dat: I/O error 21."));
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("window_test"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].buttons, 1);
        QVERIFY(boxes.seen[0].has_ok);
        QVERIFY(form.isVisible() && !form.running());

        QVERIFY(QDir().rmdir("sao_tavr.dat"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), std::size_t{2});
        QCOMPARE(boxes.seen[1].caption, QStringLiteral("Ready"));
    }

    // The window moved no further than it must to lie within the work area,
    // never resized.
    void moved_into_work_area_data() {
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("work");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("fits where designed") << QRect(246, 110, 739, 478) << screen << QPoint(246, 110);
        QTest::newRow("off the right edge") << QRect(375, 168, 1124, 725) << screen << QPoint(156, 168);
        QTest::newRow("off the right and bottom") << QRect(400, 500, 1000, 600) << screen << QPoint(280, 424);
        QTest::newRow("under a panel at the top") << QRect(293, 10, 878, 577) << QRect(0, 32, 1280, 992)
                                                  << QPoint(293, 32);
        QTest::newRow("on a monitor to the left") << QRect(-200, 100, 900, 600) << QRect(-1280, 0, 1280, 1024)
                                                  << QPoint(-900, 100);
        QTest::newRow("larger than the work area") << QRect(375, 168, 1124, 725) << QRect(0, 0, 1024, 600)
                                                   << QPoint(0, 0);
    }
    void moved_into_work_area() {
        QFETCH(QRect, designed);
        QFETCH(QRect, work);
        QFETCH(QPoint, place);
        const auto rect_of = [](const QRect& r) {
            return tavirconv::form::screen_rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        };
        const tavirconv::form::screen_rect moved = tavirconv::form::moved_into(rect_of(designed), rect_of(work));
        QCOMPARE(QPoint(moved.left, moved.top), place);
        QCOMPARE(QSize(moved.right - moved.left, moved.bottom - moved.top), designed.size());
    }

    void application_title() {
        const std::pair<const char*, const char*> names[] = {
            {"/usr/local/bin/tavirconv", "tavirconv"},
            {"TAVIRCONV.EXE", "Tavirconv"},
            {"/opt/x.y/Star.Conv.exe", "Star"},
            {"tavirconv-1", "tavirconv-1"},
        };
        for (const auto& [path, title] : names)
            QCOMPARE(tavirconv::application_title(QLatin1String(path)), QLatin1String(title));
    }

    void stop_key_ends_program_after_whole_bands() {
        int asked = 0;
        window_services services;
        services.stop_key_down = [&] { return ++asked == 3; };
        TForm1 form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(asked, 3);
        QVERIFY(boxes.seen.empty());
        QVERIFY(!form.isVisible());
        // Bands -2.0 to 1.0, 1.0 to 1.1 and 1.1 to 1.2 were written whole.
        const std::vector<int> tenths = record_magnitudes(read_file("sao_tavr.dat"));
        std::vector<int> expected;
        for (int t = -19; t <= 12; ++t) expected.push_back(t);
        QCOMPARE(tenths, expected);
        QCOMPARE(read_file("sao_tavr.dat").size(), 111 + 11 * qsizetype(expected.size()));
    }

    // Offscreen the keyboard cannot be asked, so the F4 key events decide.
    void f4_events_data() {
        // P press, R release; p and r the same from auto-repeat.
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("stops");
        QTest::newRow("held") << "P" << true;
        QTest::newRow("pressed and released") << "PR" << false;
        QTest::newRow("held with auto-repeat") << "Prprp" << true;
    }
    void f4_events() {
        QFETCH(QString, events);
        QFETCH(bool, stops);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        box_answerer boxes;
        for (QChar e : events) {
            QKeyEvent key(e.toUpper() == u'P' ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F4,
                          Qt::NoModifier, QString(), e.isLower());
            QApplication::sendEvent(form.Button1, &key);
        }
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(!form.isVisible(), stops);
        QCOMPARE(boxes.seen.size(), std::size_t{stops ? 0u : 1u});
        QCOMPARE(record_magnitudes(read_file("sao_tavr.dat")).size(),
                 std::size_t(stops ? 30 : stars_to_14));
    }

    void close_during_run_stops_at_band_end() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        // Delivered at the first chance the run gives, the end of band one.
        QTimer::singleShot(0, &form, [&] { form.close(); });
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(boxes.seen.empty());
        QCOMPARE(read_file("sao_tavr.dat").size(), 111 + 11 * 30);
    }

    void input_during_run_is_dropped() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        box_answerer boxes;
        bool tried = false;
        QTimer::singleShot(0, &form, [&] {
            tried = form.running();
            QTest::mouseClick(form.RadioButton4, Qt::LeftButton);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            QTest::keyClicks(form.epoch1, "99");
        });
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QVERIFY(tried);
        QVERIFY(form.RadioButton1->isChecked() && !form.RadioButton4->isChecked());
        QCOMPARE(form.epoch1->text(), QStringLiteral("2016"));
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        // Afterwards the window takes input again.
        QTest::mouseClick(form.RadioButton4, Qt::LeftButton);
        QVERIFY(form.RadioButton4->isChecked());
    }

    void power_down_replaces_ready_box() {
        int requests = 0;
        window_services services;
        services.power_down = [&] {
            ++requests;
            return std::string("Shutdown Initiated");
        };
        TForm1 form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        QTest::mouseClick(form.powerdown_enabled, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(requests, 1);
        QVERIFY(boxes.seen.empty());
        QCOMPARE(form.StatusBar1->currentMessage(), QStringLiteral("Shutdown Initiated"));
        QCOMPARE(form.windowTitle(), QLatin1String(last_progress));
    }

    void unreadable_catalogue_shows_in_caption() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        box_answerer boxes;
        form.SAO_catalogue->setText("missing.txt");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.windowTitle(), QStringLiteral("Error reading file: missing.txt"));
        QCOMPARE(form.StatusBar1->currentMessage(), QString());
        QVERIFY(boxes.seen.empty());
        QVERIFY(form.isVisible());
    }

    // The edit boxes take a folder: the Tycho-2 parts in it, in name order,
    // are one catalogue, and the PPM box's UCAC4 folder holds u4b/.
    void edit_box_names_a_folder() {
        QVERIFY(QDir().mkdir("I259"));
        QByteArray part;
        for (const char* vt : {"3.000", "15.000", "8.000"}) {
            tavirconv::testing::tycho2_main_fields f;
            f.bt = "";
            f.vt = vt;
            part += QByteArray::fromStdString(tavirconv::testing::tycho2_main_line(f)) + "\r\n";
        }
        for (const char* name : {"I259/tyc2.dat.00", "I259/tyc2.dat.01"}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(part);
        }
        QVERIFY(QDir().mkpath("UCAC4/u4b"));
        QFile zone("UCAC4/u4b/z001");
        QVERIFY(zone.open(QIODevice::WriteOnly));
        zone.write(QByteArray::fromStdString(tavirconv::testing::ucac4_record({})));
        zone.close();

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy status_texts(form.StatusBar1, &QStatusBar::messageChanged);
        box_answerer boxes;
        form.SAO_catalogue->setText("I259");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), std::size_t{1});
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Ready.   Stars done:4"));
        // A quick reading shows no progress of its own: the bands' lines alone.
        QCOMPARE(status_texts.size(), 132);
        QCOMPARE(form.windowTitle(), QStringLiteral("Now doing magnitude: 14.0 to 14.0    Stars done: 4"));
        QCOMPARE(record_magnitudes(read_file("sao_tavr.dat")), (std::vector<int>{30, 30, 80, 80}));

        form.ppmcat->setChecked(true);
        form.PPM_catalogue->setText("UCAC4");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), std::size_t{2});
        QCOMPARE(boxes.seen[1].text, QStringLiteral("Ready.   Stars done:1"));

        // A folder with nothing of a catalogue in it.
        QVERIFY(QDir().mkdir("empty"));
        form.PPM_catalogue->setText("empty");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.windowTitle(), QStringLiteral("Error reading file: empty"));
        QCOMPARE(boxes.seen.size(), std::size_t{2});

        // What a long reading shows, and that it goes when the reading fails.
        form.show_reading_progress(37);
        QCOMPARE(form.StatusBar1->currentMessage(), QStringLiteral("Reading catalogue: 37 %"));
        form.show_reading_progress(-1);
        QCOMPARE(form.StatusBar1->currentMessage(), QString());
    }

    void diagnostic_lines_reach_standard_output() {
        TForm1 form;
        int ends[2];
        QCOMPARE(pipe(ends), 0);
        const int saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        form.write_diagnostic("not found first spectrum letter:a\r\n");
        char got[64] = {};
        const ssize_t n = read(ends[0], got, sizeof got);
        // Nobody reads any more: the line is dropped and nothing fails.
        close(ends[0]);
        form.write_diagnostic("not found first spectrum letter:b\r\n");
        dup2(saved, STDOUT_FILENO);
        close(saved);
        QCOMPARE(QByteArray(got, int(n)), QByteArray("not found first spectrum letter:a\r\n"));
    }

private:
    std::unique_ptr<QTemporaryDir> scratch_;
};

int main(int argc, char** argv) {
    // The window is tested without a display; the X11 keyboard query is
    // tested in a real window by the end-to-end test. The offscreen
    // platform may be given a screen of its own (a configfile).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    window_test_case tests;
    return QTest::qExec(&tests, argc, argv);
}
#include "window_test.moc"
