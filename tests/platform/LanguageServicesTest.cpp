#include "platform/LanguageServices.h"

#include "../ScopedVariable.h"
#include "platform/ChildProcess.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unicode/locid.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes ICU's default locale the given one for one test.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
        : old_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(old_, status);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    icu::Locale old_;
};

const fs::path realModes = "/usr/share/apertium/modes";

bool spanishToEnglishInstalled() {
    return findExecutable("apertium") && fs::exists(realModes / "spa-eng.mode");
}

// A folder with a stand-in translator script and a modes folder that names the Spanish–English pair.
struct FakeTranslator {
    explicit FakeTranslator(const std::string& name, const std::string& script) {
        folder = testRunFolder() / ("translator-" + name);
        fs::create_directories(folder / "modes");
        std::ofstream(folder / "modes" / "spa-eng.mode") << "true\n";
        tool = folder / "apertium";
        std::ofstream(tool) << "#!/bin/sh\n" << script << '\n';
        fs::permissions(tool, fs::perms::owner_all);
    }
    fs::path folder;
    fs::path tool;
};

std::string translate(const std::string& text, const std::string& source, const std::string& target,
                      std::chrono::milliseconds timeout = 4000ms) {
    ManualMainQueue main;
    auto job = spawn(main, translateText(text, source, target, timeout));
    EXPECT_TRUE(main.runUntil([&] { return job.isDone(); }, std::chrono::seconds(90)));
    return job.result();
}

TEST(LanguageRecognition, namesTheLanguageOfSentencesAndShortQueries) {
    struct Case {
        const char* text;
        const char* code;
        double atLeast;
    };
    const std::vector<Case> cases = {
        {"el perro está ladrando en la calle", "es", 0.9},
        {"the dog is barking in the street", "en", 0.9},
        {"le chien aboie dans la rue pendant la nuit", "fr", 0.9},
        // Too short for CLD2's ordinary mode: its best-effort guess, discounted for the length.
        {"perro ladrando", "es", 0.45},
        {"lluvia fuerte", "es", 0.45},
    };
    for (const Case& c : cases) {
        const auto hypothesis = recognizeLanguage(c.text);
        ASSERT_TRUE(hypothesis.has_value()) << c.text;
        EXPECT_EQ(hypothesis->code, c.code) << c.text;
        EXPECT_GE(hypothesis->probability, c.atLeast) << c.text;
        EXPECT_LE(hypothesis->probability, 1.0) << c.text;
    }
}

TEST(LanguageRecognition, aLoneShortWordIsOnlyAWeakGuess) {
    // CLD2's best effort calls "riser" Italian; so short a text must not pass for a confident answer.
    for (const char* text : {"riser", "laser zap", "ladrido"}) {
        const auto hypothesis = recognizeLanguage(text);
        if (hypothesis && hypothesis->code != "en") {
            EXPECT_LT(hypothesis->probability, 0.45) << text << " → " << hypothesis->code;
        }
    }
}

TEST(LanguageRecognition, textWithoutLettersOrWithBrokenBytesIsHandled) {
    EXPECT_FALSE(recognizeLanguage("").has_value());
    EXPECT_FALSE(recognizeLanguage("   ").has_value());
    // Ill-formed UTF-8 is read with replacement characters instead of being refused.
    const auto broken = recognizeLanguage("el perro \xff\xfe est\xc3 ladrando en la calle toda la noche");
    ASSERT_TRUE(broken.has_value());
    EXPECT_EQ(broken->code, "es");
}

TEST(TranslationAvailability, theInstalledSpanishPairIsInstalledUnderAnySpellingOfItsCodes) {
    if (!spanishToEnglishInstalled()) {
        GTEST_SKIP() << "apertium with the Spanish–English pair is not installed";
    }
    EXPECT_EQ(translationAvailability("es", "en"), TranslationAvailability::installed);
    EXPECT_EQ(translationAvailability("es-MX", "en_US"), TranslationAvailability::installed);
    EXPECT_EQ(translationAvailability("ES", "EN"), TranslationAvailability::installed);
}

TEST(TranslationAvailability, pairsDebianOffersAreSupportedAndOthersUnsupported) {
    // Offered by Debian with English but not installed here.
    for (const auto& [code, mode] :
         {std::pair{"ca", "cat-eng"}, std::pair{"is", "isl-eng"}, std::pair{"mk", "mkd-eng"}}) {
        if (!fs::exists(realModes / (std::string(mode) + ".mode"))) {
            EXPECT_EQ(translationAvailability(code, "en"), TranslationAvailability::supported) << code;
        }
    }
    // No Debian pair, the same language, empty and nonsense codes.
    for (const auto& [source, target] : {std::pair{"ja", "en"}, std::pair{"fr", "de"}, std::pair{"es", "es"},
                                         std::pair{"", "en"}, std::pair{"es", ""}, std::pair{"xx", "en"}}) {
        EXPECT_EQ(translationAvailability(source, target), TranslationAvailability::unsupported)
            << source << " → " << target;
    }
}

// The package named for a missing pair is the one Debian ships it in, either way round; none for a pair
// Debian does not offer.
TEST(TranslationAvailability, eachPairDebianOffersIsNamedByItsPackage) {
    const std::pair<const char*, const char*> packages[] = {
        {"es", "apertium-eng-spa"}, {"ca", "apertium-eng-cat"}, {"gl", "apertium-en-gl"},
        {"eo", "apertium-eo-en"},   {"eu", "apertium-eu-en"},   {"is", "apertium-isl-eng"},
        {"mk", "apertium-mkd-eng"}, {"sr", "apertium-hbs-eng"}, {"hr", "apertium-hbs-eng"},
        {"bs", "apertium-hbs-eng"}};
    for (const auto& [code, package] : packages) {
        EXPECT_EQ(translationPackage(code, "en"), package) << code;
        EXPECT_EQ(translationPackage("en", code), package) << code;
    }
    EXPECT_EQ(translationPackage("es-MX", "en_US"), "apertium-eng-spa");
    EXPECT_EQ(translationPackage("ja", "en"), std::nullopt);
    EXPECT_EQ(translationPackage("es", "ca"), std::nullopt) << "only pairs with English";
    EXPECT_EQ(translationPackage("en", "en"), std::nullopt);
}

TEST(TranslationAvailability, dependsOnTheToolAndItsModes) {
    FakeTranslator fake("availability", "cat");
    {
        ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
        ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
        EXPECT_EQ(translationAvailability("es", "en"), TranslationAvailability::installed);
        EXPECT_EQ(translationAvailability("en", "es"), TranslationAvailability::supported);
    }
    {
        // The mode is there, the tool is not: offered, not installed.
        ScopedVariable tool("ZAV_APERTIUM", (fake.folder / "no-such-tool").string());
        ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
        EXPECT_EQ(translationAvailability("es", "en"), TranslationAvailability::supported);
        EXPECT_EQ(translationAvailability("ja", "en"), TranslationAvailability::unsupported);
    }
    {
        // The tool is there, the modes folder is empty.
        fs::create_directories(fake.folder / "empty");
        ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
        ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "empty").string());
        EXPECT_EQ(translationAvailability("es", "en"), TranslationAvailability::supported);
    }
}

TEST(Translation, translatesSpanishWithApertium) {
    if (!spanishToEnglishInstalled()) {
        GTEST_SKIP() << "apertium with the Spanish–English pair is not installed";
    }
    // The real translator starts slowly on a busy machine: this test is about its answer, not its speed.
    EXPECT_EQ(translate("perro ladrando", "es", "en", 60'000ms), "Dog barking");
    // Words the translator does not know pass through unmarked.
    EXPECT_EQ(translate("perro zzyzx", "es", "en", 60'000ms), "Dog zzyzx");
}

TEST(Translation, givesTheTextToTheToolWithoutAShellAndTrimsItsAnswer) {
    // The stand-in echoes its arguments, then the text of the file it was given and that file's name, so
    // the test sees exactly what it was given.
    FakeTranslator fake("echo", "printf '  [%s %s] ' \"$1\" \"$2\"; cat \"$3\"; printf ' <%s>\\n\\n' \"$3\"");
    ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
    ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
    const std::string text = "perro; $(rm -rf /) `id`\nsegunda línea";
    const std::string answer = translate(text, "es", "en");
    const std::string expectedStart = "[-u spa-eng] " + text + " <";
    ASSERT_EQ(answer.substr(0, expectedStart.size()), expectedStart);
    ASSERT_EQ(answer.back(), '>');
    // The input file is gone once the translation is done.
    const fs::path input = answer.substr(expectedStart.size(), answer.size() - expectedStart.size() - 1);
    EXPECT_FALSE(input.empty());
    EXPECT_FALSE(fs::exists(input)) << input;
}

TEST(Translation, failuresAndTimeoutsAreFailures) {
    {
        FakeTranslator fake("failing", "echo broken >&2; exit 3");
        ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
        ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
        EXPECT_THROW(translate("perro", "es", "en"), Failure);
        // A pair that is not installed is a failure before any tool runs.
        EXPECT_THROW(translate("hund", "de", "en"), Failure);
    }
    {
        FakeTranslator fake("slow", "exec sleep 30");
        ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
        ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
        try {
            translate("perro", "es", "en", 200ms);
            ADD_FAILURE() << "a translator that never answers must time out";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), "The translator took too long to answer.");
        }
    }
}

TEST(Translation, cancellingTheTaskStopsTheTranslator) {
    FakeTranslator fake("cancelled", "exec sleep 30");
    ScopedVariable tool("ZAV_APERTIUM", fake.tool.string());
    ScopedVariable modes("ZAV_APERTIUM_MODES", (fake.folder / "modes").string());
    ManualMainQueue main;
    auto job = spawn(main, translateText("perro", "es", "en", 60000ms));
    main.runPending();
    job.cancel();
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }));
    EXPECT_THROW(job.result(), CancellationError);
}

TEST(LanguageNames, areGivenInTheCurrentLocale) {
    {
        ScopedLocale english("en_US");
        EXPECT_EQ(localizedLanguageName("es"), "Spanish");
        EXPECT_EQ(localizedLanguageName("fr"), "French");
        EXPECT_EQ(localizedLanguageName("es-MX"), "Spanish");
    }
    {
        ScopedLocale german("de_DE");
        EXPECT_EQ(localizedLanguageName("es"), "Spanisch");
    }
    // No name: the code itself.
    ScopedLocale english("en_US");
    EXPECT_EQ(localizedLanguageName("qqq"), "qqq");
    EXPECT_EQ(localizedLanguageName(""), "");
}

} // namespace
} // namespace zav
