/*
 * Reads the forms of an HTML page into TForm values and turns a form back into the data a browser
 * would send. ParseForms walks the page once with THtmlScanner. Its tag and text callbacks share
 * the current form and the SELECT or TEXTAREA being filled, and attribute values pass through
 * TagAttributes and DecodeEntities on the way. FormData then walks a form's elements in order and
 * picks what a submission carries, given the index of the clicked element.
 */
#include "browser/HtmlForms.h"

#include <cstdlib>

#include "text/HtmlScanner.h"
#include "text/HtmlText.h"
#include "text/TagAttributes.h"
#include "text/TextUtils.h"
#include "text/UrlUtils.h"

namespace tessaly {
// Decodes the five XML entities, &nbsp; and numeric references in decimal or hex. Names are
// compared in lower case, so &#X41; reads as 'A'. Anything else keeps its '&', and the scan
// resumes right after it, so the rest is copied as written.
std::string DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // A ';' more than ten characters on, or none at all, means no entity: "&amp;" has its ';'
        // four characters on.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string name = LowerCase(text.substr(i + 1, semi - i - 1));
        std::string replacement;
        if (name == "amp")
            replacement = "&";
        else if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "quot")
            replacement = "\"";
        else if (name == "apos")
            replacement = "'";
        else if (name == "nbsp")
            replacement = "\xC2\xA0";
        else if (name.size() > 1 && name[0] == '#') {
            // The name is lower case here, so x and X both select base 16; "#x" leaves the digits
            // empty, and the check below refuses that, as it refuses trailing text such as "#12a"
            // in decimal.
            const bool hex = name[1] == 'x';
            const std::string digits = name.substr(hex ? 2 : 1);
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // A code point past Unicode's last stays written as it is; a lone surrogate becomes
            // U+FFFD, so the value stays valid UTF-8.
            if (!digits.empty() && end != nullptr && *end == '\0' && cp <= 0x10FFFF)
                AppendUtf8(replacement, static_cast<std::uint32_t>(cp));
        }
        if (replacement.empty()) {
            out.push_back('&');
            continue;
        }
        out += replacement;
        // Jumps to the ';', and the loop's ++i moves past it.
        i = semi;
    }
    return out;
}

// Names are lower-cased and values decoded; emplace keeps the first of repeated names in the list,
// so a later duplicate is ignored.
std::map<std::string, std::string> TagAttributes(std::string_view tag) {
    std::map<std::string, std::string> attrs;
    for (const TTagAttribute& a : TagAttributeList(tag))
        attrs.emplace(LowerCase(a.name), DecodeEntities(a.value));
    return attrs;
}

std::vector<TForm> ParseForms(const std::string& page) {
    std::vector<TForm> forms;
    // Most pages of the service have no form at all; they need no second walk.
    if (!ContainsText("<form", page)) return forms;
    TForm* current = nullptr;
    TFormElement* select = nullptr;    // the SELECT whose options are being read
    TFormElement* textarea = nullptr;  // the TEXTAREA whose text is being read
    bool selectHasChoice = false;
    THtmlScanner scanner;
    scanner.SetHTMLText(page);
    // Text between tags counts only inside an open TEXTAREA and is appended piece by piece,
    // decoded.
    scanner.OnFoundText = [&](THtmlScanner&, std::string_view text) {
        if (textarea != nullptr) textarea->value += DecodeEntities(text);
    };
    scanner.OnFoundTag = [&](THtmlScanner&, std::string_view tag) {
        // The tag name runs to the first blank, tab or '/', and is upper-cased.
        const std::string name = UpperCase(tag.substr(0, tag.find_first_of(" \t/")));
        if (name == "FORM") {
            auto attrs = TagAttributes(tag);
            // The action stays "" when absent, since operator[] yields an empty value; any method
            // other than post becomes GET.
            forms.push_back(
                TForm{attrs["action"], SameText(attrs["method"], "post") ? "POST" : "GET", {}});
            current = &forms.back();
            // A new form drops the SELECT and TEXTAREA of the previous one, so their options and
            // text cannot land there.
            select = textarea = nullptr;
            return;
        }
        if (name == "/FORM") {
            current = nullptr;
            select = textarea = nullptr;
            return;
        }
        if (name == "/SELECT") select = nullptr;
        if (name == "/TEXTAREA") textarea = nullptr;
        if (current == nullptr) return;
        if (name == "OPTION" && select != nullptr) {
            auto attrs = TagAttributes(tag);
            // The first OPTION gives the value until one marked selected comes; after that only
            // another selected one replaces it, so options a, b (selected), c give b. An OPTION
            // without value gives "".
            if (!selectHasChoice || attrs.count("selected") != 0) {
                select->value = attrs["value"];
                selectHasChoice = attrs.count("selected") != 0;
            }
            return;
        }
        if (name != "INPUT" && name != "BUTTON" && name != "SELECT" && name != "TEXTAREA") return;
        auto attrs = TagAttributes(tag);
        TFormElement e;
        e.tag = name;
        e.type = LowerCase(attrs["type"]);
        // Without a type, BUTTON submits, INPUT is text, and SELECT or TEXTAREA take their own
        // lower-cased name.
        if (e.type.empty())
            e.type = name == "BUTTON" ? "submit" : (name == "INPUT" ? "text" : LowerCase(name));
        e.name = attrs["name"];
        e.value = attrs["value"];
        e.checked = attrs.count("checked") != 0;
        e.disabled = attrs.count("disabled") != 0;
        // A checkbox or radio without a value sends "on" when checked.
        if ((e.type == "checkbox" || e.type == "radio") && attrs.count("value") == 0)
            e.value = "on";
        current->elements.push_back(std::move(e));
        // Pointers into the vector stay valid until the next element is added.
        select = name == "SELECT" ? &current->elements.back() : nullptr;
        selectHasChoice = false;
        textarea = name == "TEXTAREA" ? &current->elements.back() : nullptr;
    };
    scanner.Execute();
    return forms;
}

std::string FormUrlEncode(std::string_view text) {
    return PercentEncode(text, TPercentSet::Form);
}

// Builds name=value pairs joined by '&', each side form-encoded; `clicked` is the index of the
// pressed element, and an index matching no element sends no button. For example, a text q=cats
// and then a clicked submit go=Search give q=cats&go=Search.
std::string FormData(const TForm& form, int clicked) {
    std::string data;
    auto add = [&data](const std::string& name, const std::string& value) {
        if (!data.empty()) data.push_back('&');
        data += FormUrlEncode(name) + "=" + FormUrlEncode(value);
    };
    for (std::size_t i = 0; i < form.elements.size(); ++i) {
        const TFormElement& e = form.elements[i];
        if (e.name.empty() || e.disabled) continue;
        const bool isClicked = static_cast<int>(i) == clicked;
        if (e.type == "submit" || e.type == "button" || e.type == "reset") {
            if (isClicked && e.type == "submit") add(e.name, e.value);
            continue;
        }
        if (e.type == "image") {
            // A clicked image sends its name with .x and .y appended, both 0, and no value.
            if (isClicked) {
                add(e.name + ".x", "0");
                add(e.name + ".y", "0");
            }
            continue;
        }
        if ((e.type == "checkbox" || e.type == "radio") && !e.checked) continue;
        if (e.type == "file") continue;
        add(e.name, e.value);
    }
    return data;
}

}  // namespace tessaly
