#pragma once

// What the editor tests share: a call log, parts that write every call the
// form makes into it (and refuse, raise or edit on demand), a part that edits
// one button's response time of a first-generation push-button module, and
// a form that holds any number of such parts.

#include "editors/ConfigForm.h"
#include "editors/ConfigTabs.h"

#include "bus/Exception.h"
#include "core/PushButton.h"
#include "models/FirstGenButtons.h"

#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

// "what:who" lines in call order.
struct TCallLog
{
    std::vector<std::string> Lines;

    void Add(const char *what, const std::string &who) { Lines.push_back(std::string(what) + ":" + who); }
    // The lines of one kind of call, in order ("load", "save", ...).
    std::vector<std::string> Of(const std::string &what) const
    {
        std::vector<std::string> lines;
        for (const std::string &line : Lines)
            if (line.rfind(what + ":", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

class TRecordingPart : public TConfigPart
{
public:
    TRecordingPart(QWidget *parent, TCallLog &log, std::string tag) : TConfigPart(parent), Tag(std::move(tag)), m_log(log)
    {
        setObjectName(QString::fromStdString(Tag));
        if (parent && parent->layout())
            parent->layout()->addWidget(this);
    }

    std::string Tag;
    bool Valid = true;
    bool RaiseInAssigned = false;
    bool RaiseInLoad = false;
    bool RaiseInSave = false;
    std::vector<TChangeSender> Senders;
    int Updates = 0;
    std::function<void()> OnSave;

    bool GetIsValid() const override
    {
        m_log.Add("valid", Tag);
        return Valid;
    }
    void ModuleAssigned() override
    {
        m_log.Add("assigned", Tag);
        if (RaiseInAssigned)
            throw Exception(QStringLiteral("Ce module ne convient pas à %1").arg(QString::fromStdString(Tag)));
    }
    void LoadFromModule() override
    {
        m_log.Add("load", Tag);
        if (RaiseInLoad)
            throw Exception(QStringLiteral("Lecture impossible"));
    }
    void SaveToModule() override
    {
        m_log.Add("save", Tag);
        if (RaiseInSave)
            throw Exception(QStringLiteral("Enregistrement impossible"));
        if (OnSave)
            OnSave();
    }
    void ModuleChanged(TChangeSender sender) override
    {
        m_log.Add("notify", Tag);
        Senders.push_back(sender);
    }
    void UpdateActions() override { ++Updates; }
    void BeforeDestroy() override { m_log.Add("destroy", Tag); }

private:
    TCallLog &m_log;
};

// Edits the response-time level (0-3) of one button of a first-generation
// push-button module: the byte at 16 * Button + 15 of its image.
class TResponseTimePart : public TConfigPart
{
public:
    TResponseTimePart(QWidget *parent, int button) : TConfigPart(parent), Button(button)
    {
        setObjectName(QStringLiteral("ResponseTime"));
        edit = new QSpinBox(this);
        edit->setObjectName(QStringLiteral("seResponseTime"));
        edit->setRange(0, 3);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        if (parent && parent->layout())
            parent->layout()->addWidget(this);
    }

    void ModuleAssigned() override
    {
        if (!dynamic_cast<TXBT *>(Module()))
            throw Exception(QStringLiteral("Pas un module à boutons"));
    }
    void LoadFromModule() override { edit->setValue(ButtonOf(Module())->GetResponseTime()); }
    void SaveToModule() override { ButtonOf(Module())->SetResponseTime(static_cast<std::uint8_t>(edit->value())); }

    TPushButton *ButtonOf(TModule *module) const { return dynamic_cast<TXBT &>(*module).Button(Button); }

    int Button;
    QSpinBox *edit = nullptr;
};

// A form with one page control; Build puts parts on it after the base
// constructor (as an editor's constructor does). The counters and switches
// stand in for an editor's own overrides.
class TPartsForm : public TConfigForm
{
public:
    TPartsForm(QWidget *owner, TModule *module, TCallLog &log,
               const std::function<void(TPartsForm &form, TCallLog &log)> &build = {})
        : TConfigForm(owner, module), m_log(log)
    {
        pages = Own(new QTabWidget(Client()));
        pages->setObjectName(QStringLiteral("pcMain"));
        ClientLayout()->addWidget(pages);
        if (build)
            build(*this, log);
    }

    // A sheet on the main page control, with a vertical layout.
    QWidget *Sheet(const char *name, const QString &caption)
    {
        auto *sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        new QVBoxLayout(sheet);
        pages->addTab(sheet, caption);
        return sheet;
    }
    // A recording part on Sheet, owned by the form.
    TRecordingPart *Part(QWidget *sheet, const std::string &tag) { return Own(new TRecordingPart(sheet, m_log, tag)); }

    QTabWidget *pages = nullptr;
    bool Closable = true;
    bool Advanced = false;
    int AdvancedApplied = 0;
    int FormUpdates = 0;
    std::vector<TChangeSender> Senders;

protected:
    bool CanClose() override
    {
        m_log.Add("valid", "form");
        return Closable;
    }
    bool HasAdvancedMode() const override { return Advanced; }
    void ApplyAdvancedMode() override { ++AdvancedApplied; }
    void LoadFromModule() override { m_log.Add("load", "form"); }
    void SaveToModule() override { m_log.Add("save", "form"); }
    void ModuleChanged(TChangeSender sender) override
    {
        m_log.Add("notify", "form");
        Senders.push_back(sender);
    }

public:
    void UpdateActions() override
    {
        ++FormUpdates;
        TConfigForm::UpdateActions();
    }

private:
    TCallLog &m_log;
};
