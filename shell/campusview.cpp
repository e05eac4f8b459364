#include "shell/campusview.h"

#include "core/codepage.h"
#include "core/filestore.h"
#include "shell/gbkqt.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ringvale {

namespace {
enum Column { User, State, Version, Offset, LastBell, Result, Said, ColumnCount };
constexpr const char* kHeaders[ColumnCount] = {"楼宇",     "状态", "版本",    "时钟偏差",
                                               "最后的铃", "结果", "报告时间"};
} // namespace

CampusView::CampusView(std::filesystem::path programDir, std::optional<CampusRole> role, Dialogs& dialogs,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), m_programDir(std::move(programDir)), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("campusView"));
    setWindowTitle(QString::fromUtf8("校园"));
    resize(860, 460);
    auto* layout = new QVBoxLayout(this);

    const QString now = !role ? QString::fromUtf8("本机未加入校园。")
                        : *role == CampusRole::Office
                            ? QString::fromUtf8("本机是总控：各楼宇跟随本机的作息表。")
                            : QString::fromUtf8("本机是楼宇：跟随总控的作息表。");
    layout->addWidget(new QLabel(now, this));

    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("campusAddress"));
    m_address->setPlaceholderText(QStringLiteral("mqtt://USER:PASSWORD@HOST:1883/CAMPUS"));
    m_office = new QCheckBox(QString::fromUtf8("本机是总控（发布作息表和音乐）"), this);
    m_office->setObjectName(QStringLiteral("campusOffice"));
    m_insecure = new QCheckBox(QString::fromUtf8("允许无用户名和密码的连接"), this);
    m_insecure->setObjectName(QStringLiteral("campusInsecure"));
    m_ca = new QLineEdit(this);
    m_ca->setObjectName(QStringLiteral("campusCa"));
    m_ca->setPlaceholderText(QString::fromUtf8("学校自己的证书颁发机构（PEM 文件），空：系统的"));
    auto* saveButton = new QPushButton(QString::fromUtf8("保存（重新启动后生效）"), this);
    saveButton->setObjectName(QStringLiteral("campusSave"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    form->addRow(QString::fromUtf8("校园地址"), m_address);
    form->addRow(QString(), m_office);
    form->addRow(QString(), m_insecure);
    form->addRow(QString::fromUtf8("根证书"), m_ca);
    form->addRow(QString(), saveButton);
    layout->addLayout(form);
    if (const CampusSetupRead saved = readCampusSetup(m_programDir); saved.setup) {
        m_address->setText(QString::fromStdString(campusAddressText(saved.setup->address)));
        m_office->setChecked(saved.setup->role == CampusRole::Office);
        m_insecure->setChecked(saved.setup->insecure);
        m_ca->setText(QString::fromStdString(saved.setup->caFile));
    }

    m_buildings = new QTableWidget(0, ColumnCount, this);
    m_buildings->setObjectName(QStringLiteral("campusBuildings"));
    QStringList headers;
    for (const char* header : kHeaders)
        headers << QString::fromUtf8(header);
    m_buildings->setHorizontalHeaderLabels(headers);
    m_buildings->horizontalHeader()->setStretchLastSection(true);
    m_buildings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_buildings, 1);

    auto* alarmRow = new QHBoxLayout;
    m_alarm = new QPushButton(QString::fromUtf8("拉响警报…"), this);
    m_alarm->setObjectName(QStringLiteral("campusAlarm"));
    m_alarm->setToolTip(QString::fromUtf8("选择一个音乐文件，在本机和所有楼宇反复播放，直到停止"));
    m_stop = new QPushButton(QString::fromUtf8("全部停止"), this);
    m_stop->setObjectName(QStringLiteral("campusStop"));
    alarmRow->addWidget(m_alarm);
    alarmRow->addWidget(m_stop);
    alarmRow->addStretch(1);
    layout->addLayout(alarmRow);
    m_alarm->setEnabled(false);
    m_stop->setEnabled(false);
    connect(m_alarm, &QPushButton::clicked, this, [this] {
        static const std::string kFilter = gbkFromUtf8("音乐文件|*.MP3;*.WAV;*.OGG;*.FLAC");
        const auto path = m_dialogs.chooseFileToOpen(kFilter);
        if (path && !path->empty() && m_soundAlarm)
            m_soundAlarm(*path);
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_stopAlarm)
            m_stopAlarm();
    });
}

void CampusView::setAlarmActions(std::function<void(const std::string&)> sound, std::function<void()> stop) {
    m_soundAlarm = std::move(sound);
    m_stopAlarm = std::move(stop);
    m_alarm->setEnabled(static_cast<bool>(m_soundAlarm));
    m_stop->setEnabled(static_cast<bool>(m_stopAlarm));
}

void CampusView::showBuildings(const std::vector<CampusNode::Building>& buildings) {
    m_buildings->setRowCount(static_cast<int>(buildings.size()));
    int row = 0;
    for (const CampusNode::Building& building : buildings) {
        const BuildingStatus& status = building.status;
        // A clock more than a second off the office's rings its bells apart from the others.
        const bool clockOff = status.offsetMs &&
                              (*status.offsetMs > kClockToleranceMs || *status.offsetMs < -kClockToleranceMs);
        const auto cell = [&](Column column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            if (!status.online)
                item->setForeground(Qt::gray);
            else if (clockOff && column == Offset)
                item->setForeground(QColor(192, 0, 0));
            m_buildings->setItem(row, column, item);
        };
        cell(User, QString::fromStdString(building.user));
        cell(State, QString::fromUtf8(status.online ? "在线" : "离线"));
        cell(Version, QString::fromStdString(status.version));
        cell(Offset, status.offsetMs ? QString::number(*status.offsetMs) + QStringLiteral(" ms") +
                                           (clockOff ? QString::fromUtf8("（时钟不准）") : QString())
                                     : QString());
        cell(LastBell, QString::fromStdString(status.lastBell));
        cell(Result, QString::fromStdString(status.lastResult));
        cell(Said,
             QDateTime::fromMSecsSinceEpoch(status.atMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        ++row;
    }
    m_buildings->resizeColumnsToContents();
}

bool CampusView::save() {
    const std::string text = m_address->text().trimmed().toStdString();
    if (text.empty()) {
        if (!writeCampusSetup(m_programDir, std::nullopt)) {
            m_dialogs.showError(gbkFromUtf8("校园设置无法删除。"));
            return false;
        }
        return true;
    }
    const CampusAddressParse parsed = parseCampusAddress(text);
    if (!parsed.address) {
        m_dialogs.showError(gbkFromUtf8("校园地址不对：" + parsed.error));
        return false;
    }
    const CampusSetup setup{*parsed.address,
                            m_office->isChecked() ? CampusRole::Office : CampusRole::Building,
                            m_insecure->isChecked(), m_ca->text().trimmed().toStdString()};
    if (!setup.caFile.empty() && !readWholeFile(std::filesystem::u8path(setup.caFile)).ok()) {
        m_dialogs.showError(gbkFromUtf8("根证书文件无法读取：" + setup.caFile));
        return false;
    }
    if (const std::string problem = campusSetupProblem(setup); !problem.empty()) {
        m_dialogs.showError(
            gbkFromUtf8("校园地址需要用户名和密码（或勾选允许无用户名和密码的连接）：" + problem));
        return false;
    }
    if (!writeCampusSetup(m_programDir, setup)) {
        m_dialogs.showError(gbkFromUtf8("校园设置无法保存。"));
        return false;
    }
    return true;
}

} // namespace ringvale
