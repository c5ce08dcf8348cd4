#pragma once

// The scripted stand-in for the program's message boxes, input boxes and file
// dialogs (see app/UiServices.h). It installs itself while it lives, answers
// each question from the queue the test filled, records every question, and
// fails the test on a question nobody scripted, on an answer of the wrong
// kind or one the box does not offer, and on answers left unused.

#include "app/services/UiServices.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

class TScriptedUiServices final : public TUiServices
{
public:
    enum class TKind { Message, Input, Password, File };

    struct TQuestion
    {
        TKind Kind = TKind::Message;
        TMessageBox Message;       // message boxes
        QString Caption, Prompt;   // input and password boxes
        TFileDialogRequest File;   // file dialogs
    };

    TScriptedUiServices() : m_previous(SetUiServices(this)) {}
    ~TScriptedUiServices() override
    {
        SetUiServices(m_previous);
        for (const TAnswer &answer : m_answers)
            ADD_FAILURE() << "Scripted answer never asked for: " << Describe(answer).toStdString();
    }
    TScriptedUiServices(const TScriptedUiServices &) = delete;
    TScriptedUiServices &operator=(const TScriptedUiServices &) = delete;

    // The next message box answers Result (a modal result the box must
    // offer); when TextPart is given, the box's text must contain it.
    TScriptedUiServices &Answer(int result, const QString &textPart = {})
    {
        m_answers.push_back({TKind::Message, result, {}, textPart});
        return *this;
    }
    // The next information, warning or error box is closed with OK.
    TScriptedUiServices &Acknowledge(const QString &textPart = {}) { return Answer(mrOk, textPart); }
    // The next input box returns Text; CancelInput cancels it.
    TScriptedUiServices &AnswerText(const QString &text)
    {
        m_answers.push_back({TKind::Input, mrOk, text, {}});
        return *this;
    }
    TScriptedUiServices &CancelInput()
    {
        m_answers.push_back({TKind::Input, mrCancel, {}, {}});
        return *this;
    }
    // The next password box returns Password; CancelPassword cancels it.
    // A plain input box does not take these answers, nor a password box
    // those of AnswerText.
    TScriptedUiServices &AnswerPassword(const QString &password)
    {
        m_answers.push_back({TKind::Password, mrOk, password, {}});
        return *this;
    }
    TScriptedUiServices &CancelPassword()
    {
        m_answers.push_back({TKind::Password, mrCancel, {}, {}});
        return *this;
    }
    // The next file dialog returns Path; CancelFile cancels it.
    TScriptedUiServices &AnswerFile(const QString &path)
    {
        m_answers.push_back({TKind::File, mrOk, path, {}});
        return *this;
    }
    TScriptedUiServices &CancelFile()
    {
        m_answers.push_back({TKind::File, mrCancel, {}, {}});
        return *this;
    }

    // Web addresses handed to the browser are only recorded.
    bool OpenUrl(const QUrl &url) override
    {
        m_openedUrls << url.toString();
        return true;
    }
    const QStringList &OpenedUrls() const { return m_openedUrls; }

    const std::vector<TQuestion> &Questions() const { return m_questions; }
    // The texts of the message boxes shown, in order.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TQuestion &q : m_questions)
            if (q.Kind == TKind::Message)
                texts << q.Message.Text;
        return texts;
    }
    std::size_t PendingAnswers() const { return m_answers.size(); }

    int ShowMessageBox(const TMessageBox &box) override
    {
        m_questions.push_back({TKind::Message, box, {}, {}, {}});
        const QString what = QStringLiteral("message box \"%1\": %2").arg(box.Caption, box.Text);
        TAnswer answer;
        if (!Next(TKind::Message, what, answer))
            return mrCancel;
        if (!answer.TextPart.isEmpty() && !box.Text.contains(answer.TextPart))
            ADD_FAILURE() << "Expected a message containing \"" << answer.TextPart.toStdString() << "\", got "
                          << what.toStdString();
        if (!box.HasButton(answer.Result)) {
            ADD_FAILURE() << "Scripted answer " << answer.Result << " is not a button of " << what.toStdString();
            return mrCancel;
        }
        return answer.Result;
    }

    QString InputText(const QString &caption, const QString &prompt) override
    {
        m_questions.push_back({TKind::Input, {}, caption, prompt, {}});
        TAnswer answer;
        if (!Next(TKind::Input, QStringLiteral("input box \"%1\": %2").arg(caption, prompt), answer))
            return {};
        return answer.Result == mrOk ? answer.Text : QString();
    }

    QString InputPassword(const QString &caption, const QString &prompt) override
    {
        m_questions.push_back({TKind::Password, {}, caption, prompt, {}});
        TAnswer answer;
        if (!Next(TKind::Password, QStringLiteral("password box \"%1\": %2").arg(caption, prompt), answer))
            return {};
        return answer.Result == mrOk ? answer.Text : QString();
    }

    QString ChooseFile(const TFileDialogRequest &request) override
    {
        m_questions.push_back({TKind::File, {}, {}, {}, request});
        TAnswer answer;
        if (!Next(TKind::File, QStringLiteral("file dialog \"%1\"").arg(request.Title), answer))
            return {};
        return answer.Result == mrOk ? answer.Text : QString();
    }

private:
    struct TAnswer
    {
        TKind Kind = TKind::Message;
        int Result = mrOk;
        QString Text;
        QString TextPart;
    };

    static QString Describe(const TAnswer &answer)
    {
        switch (answer.Kind) {
        case TKind::Message:
            return QStringLiteral("message box answer %1").arg(answer.Result);
        case TKind::Input:
            return QStringLiteral("input box answer \"%1\"").arg(answer.Text);
        case TKind::Password:
            return QStringLiteral("password box answer");
        case TKind::File:
            return QStringLiteral("file dialog answer \"%1\"").arg(answer.Text);
        }
        return {};
    }

    bool Next(TKind kind, const QString &what, TAnswer &answer)
    {
        if (m_answers.empty()) {
            ADD_FAILURE() << "Unexpected " << what.toStdString();
            return false;
        }
        answer = m_answers.front();
        m_answers.pop_front();
        if (answer.Kind != kind) {
            ADD_FAILURE() << "Got " << what.toStdString() << " while the script holds the next answer: "
                          << Describe(answer).toStdString();
            return false;
        }
        return true;
    }

    TUiServices *m_previous = nullptr;
    std::deque<TAnswer> m_answers;
    std::vector<TQuestion> m_questions;
    QStringList m_openedUrls;
};
