#pragma once
// The configuration-editor chooser: the one place that maps a module (its
// type ordinal and, for the glass panels and gateways, its build) to the
// class of its configuration editor, and creates that editor.
//
// The editors register a factory under their class name; a module whose
// editor is not registered (yet) has no configuration form.

#include <functional>
#include <map>
#include <memory>
#include <string>

class QDialog;
class QWidget;
class TModule;

// Creates the editor of one module: the editors' common constructor (Owner, Module).
using TConfigFormFactory = std::function<std::unique_ptr<QDialog>(QWidget *owner, TModule *module)>;

class TConfigFormRegistry
{
public:
    // Registers (or replaces) the factory of one editor class, e.g. "TConfigFormXBT".
    void Register(const std::string &editorClass, TConfigFormFactory factory);
    void Unregister(const std::string &editorClass);
    // The factory of an editor class, or null when none is registered.
    const TConfigFormFactory *Find(const std::string &editorClass) const;

private:
    std::map<std::string, TConfigFormFactory> m_factories;
};

// The program's registry, filled by the editors at start-up.
TConfigFormRegistry &ConfigFormRegistry();

// The editor class the table gives for a type ordinal and build; null when
// the module has no editor.
const char *ConfigFormClassFor(int typeId, int build);
const char *ConfigFormClassFor(const TModule &module);

// Whether the configure command applies to the module: a gateway from build
// 6408 on, or one of the types the table lists without a build condition
// (the OLED glass panels included), and its editor is registered.
bool HasConfigForm(const TModule *module, const TConfigFormRegistry &registry = ConfigFormRegistry());

// Creates the module's editor, shows it modally, frees it and returns its
// modal result; mrCancel without showing anything when there is no editor.
int CreateConfigForm(QWidget *owner, TModule *module, const TConfigFormRegistry &registry = ConfigFormRegistry());
