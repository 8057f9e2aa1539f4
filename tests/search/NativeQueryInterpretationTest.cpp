/*
 * Turns typed queries into search plans and checks the words, gates, traits and meaning text that
 * come out. A configuration sets the mode, synonyms, trait words and translations;
 * interpretSearchQuery folds the query, applies the translation rules and returns the plan beside
 * the text used for meaning search. The tests follow one query through these steps, compare the
 * modes, and look at the rules on their own, in the order in which they are applied. The last test
 * feeds difficult text through every mode and checks that each word still has a pattern that
 * matches it literally.
 */
#include "search/NativeQueryInterpretation.h"
#include "SearchTestSupport.h"
#include "search/NativeMatchScoring.h"
#include "search/SearchText.h"
#include "search/SearchWords.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

using Words = std::vector<std::string>;

using search_test::setOf;

// Leaves everything but the mode at its default. Translation and the thesaurus are on by default,
// which the tests below rely on when they expect translated words without asking for them.
NativeSearchConfiguration configurationWith(const std::string& mode) {
    NativeSearchConfiguration configuration;
    configuration.mode = mode;
    return configuration;
}

// The phrase a rule was built from, read back from its pattern.
std::string phraseOf(const NativeSearchTranslationRule& rule) {
    // A rule's pattern is the escaped phrase between two checks that no letter or digit adjoins
    // it. Cutting by the lengths of these pieces works only while they equal, character for
    // character, what the rules are built with.
    std::string pattern = rule.expression.pattern();
    const std::string before = "(?<![\\p{L}\\p{N}])";
    const std::string after = "(?![\\p{L}\\p{N}])";
    pattern = pattern.substr(before.size(), pattern.size() - before.size() - after.size());
    std::string phrase;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A backslash marks an escaped character: it is dropped and the character after it is
        // kept, so "c\+\+" reads back as "c++".
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            ++i;
        }
        phrase.push_back(pattern[i]);
    }
    return phrase;
}

// The meaning text takes one translation for each phrase, while the plan's words take all of them
// together with the typed ones. "car" therefore stands alone in the text, but "automobile" and
// "vehicle" are searched too. The "a" is recorded as typed, yet it is not searched.
TEST(NativeQueryInterpretation, aPortuguesePhraseIsTranslatedLongestRuleFirst) {
    const NativeQueryInterpretation result =
        interpretSearchQuery("carro a passar", configurationWith("balanced"));
    const NativeSearchPlan& plan = result.plan;
    EXPECT_EQ(result.semanticText, "car passing");
    EXPECT_EQ(result.semanticSource, "car");
    EXPECT_EQ(plan.words, (Words{"automobile", "car", "carro", "passar", "passby", "passing", "vehicle"}));
    EXPECT_EQ(plan.sourceWords, setOf({"car", "automobile", "vehicle", "carro"}));
    EXPECT_EQ(plan.primaryWords,
              setOf({"automobile", "car", "carro", "passar", "passby", "passing", "vehicle"}));
    EXPECT_EQ(plan.subjectWords, plan.primaryWords);
    EXPECT_EQ(plan.typedWords, setOf({"carro", "a", "passar"}));
    EXPECT_TRUE(plan.spelledRight.empty());
    EXPECT_TRUE(plan.traits.empty());
    EXPECT_TRUE(plan.alternatives.empty());
    EXPECT_EQ(plan.mode, "balanced");
    EXPECT_EQ(plan.columns, "all");
    for (const std::string& word : plan.words) {
        ASSERT_TRUE(plan.wordPatterns.contains(word)) << word;
        EXPECT_EQ(plan.wordPatterns.at(word).pattern(), wordPatternSource(word));
    }
    // Equal sizes, together with the loop above, show that there is a pattern for each word and
    // none left over.
    EXPECT_EQ(plan.wordPatterns.size(), plan.words.size());
}

TEST(NativeQueryInterpretation, aMachineTranslationStandsInForTheTypedWords) {
    const NativeSearchConfiguration configuration = configurationWith("balanced");
    // The first text is what was typed, the second the same text with its translation appended.
    // Words and meaning come from the second, typed words from the first.
    const auto translated =
        interpretTranslatedQuery("lluvia fuerte", "lluvia fuerte heavy rain", configuration, {});
    const NativeSearchPlan& plan = translated.plan;
    // Searched for all four, but only the typed words were asked for, and only they may match with typos.
    EXPECT_EQ(plan.words, (Words{"fuerte", "heavy", "lluvia", "rain"}));
    EXPECT_EQ(plan.typedWords, setOf({"fuerte", "lluvia"}));
    EXPECT_FALSE(typoAllowedForWord("rain", plan));
    // Each typed subject word is covered by the translation's subject words.
    ASSERT_TRUE(plan.alternatives.contains("lluvia")) << plan.alternatives.size();
    EXPECT_TRUE(plan.alternatives.at("lluvia").contains("rain"));
    // The meaning text is the one of the whole expanded query.
    EXPECT_EQ(translated.semanticText,
              interpretSearchQuery("lluvia fuerte heavy rain", configuration).semanticText);

    // Without a translation the plan is the plain one.
    const auto plain = interpretTranslatedQuery("door", "door", configuration, {});
    EXPECT_EQ(plain.plan.typedWords, interpretSearchQuery("door", configuration).plan.typedWords);
    EXPECT_TRUE(plain.plan.alternatives.empty());
}

TEST(NativeQueryInterpretation, nameModeTranslatesNothingAndCountsEveryWord) {
    NativeSearchConfiguration configuration = configurationWith("name");
    // The trait, the synonym group and the query all offer something to expand, so a plan with
    // just the four typed words shows that name mode uses none of it. Even the stop word "a" is
    // searched and has to be covered, though it is left out of the subject and the meaning text.
    // "dark" asks for no trait here but is no subject word either.
    configuration.traitWords = {{"dark", {"dark"}}};
    configuration.synonyms = {{"car", "automobile"}};
    const NativeQueryInterpretation result = interpretSearchQuery("dark carro a passar", configuration);
    const NativeSearchPlan& plan = result.plan;
    EXPECT_EQ(plan.words, (Words{"a", "carro", "dark", "passar"}));
    EXPECT_TRUE(plan.traits.empty());
    EXPECT_TRUE(plan.sourceWords.empty());
    EXPECT_TRUE(plan.alternatives.empty());
    EXPECT_EQ(plan.primaryWords, setOf(plan.words));
    EXPECT_EQ(plan.subjectWords, setOf({"carro", "passar"}));
    EXPECT_EQ(result.semanticText, "dark carro passar");
    EXPECT_FALSE(result.semanticSource.has_value());
}

TEST(NativeQueryInterpretation, keywordModeKeepsTheRawTextAndNeverExpands) {
    NativeSearchConfiguration configuration = configurationWith("keyword");
    configuration.traitWords = {{"dark", {"dark"}}};
    configuration.synonyms = {{"door", "doors", "gate"}, {"slam", "bang"}};
    // The double space and the capitals have to survive in the meaning text, while the plan's
    // words are folded. The sets treat "x" differently: it is too short to be searched but still
    // stands among the primary words. "dark" is searched and asks for the trait, so it is not
    // primary.
    const NativeQueryInterpretation result = interpretSearchQuery("Dark  Door x SLAM carro", configuration);
    const NativeSearchPlan& plan = result.plan;
    EXPECT_EQ(result.semanticText, "Dark  Door x SLAM carro");
    EXPECT_EQ(result.semanticSource, "door");
    EXPECT_EQ(plan.words, (Words{"carro", "dark", "door", "slam"}))
        << "no one-letter words, no synonyms, no translation";
    EXPECT_EQ(plan.traits, (Words{"dark"}));
    EXPECT_EQ(plan.sourceWords, setOf({"door", "doors", "gate"}))
        << "source groups apply in keyword mode too";
    EXPECT_TRUE(plan.subjectWords.empty());
    EXPECT_TRUE(plan.alternatives.empty());
    EXPECT_EQ(plan.primaryWords, setOf({"door", "x", "slam", "carro"}));
}

TEST(NativeQueryInterpretation, stopAndGenericWordsShapeTheSubjectAndTheMeaningText) {
    struct Case {
        const char* query;
        Words words;
        Words subject;
        Words primary;
        std::string semanticText;
    };
    // Stop words such as "the", "sounds" or "quero" vanish altogether. Generic ones such as "fx"
    // or "barulho" are searched but are not the subject. For "dog fx" that leaves "dog" as
    // subject, primary word and meaning text. "foley fx" has nothing but generic words, so the
    // subject is empty, and both words come back as primary words and as meaning text rather than
    // leaving nothing to cover.
    const Case cases[] = {
        {"dog sounds", {"dog"}, {"dog"}, {"dog"}, "dog"},
        {"the sound of", {}, {}, {}, ""},
        {"dog fx", {"dog", "fx"}, {"dog"}, {"dog"}, "dog"},
        {"foley fx", {"foley", "fx"}, {}, {"foley", "fx"}, "foley fx"},
        {"", {}, {}, {}, ""},
        {"quero um barulho de chuva", {"barulho", "chuva"}, {"chuva"}, {"chuva"}, "chuva"},
    };
    for (const Case& c : cases) {
        const NativeQueryInterpretation result = interpretSearchQuery(c.query, configurationWith("balanced"));
        EXPECT_EQ(result.plan.words, c.words) << c.query;
        EXPECT_EQ(result.plan.subjectWords, setOf(c.subject)) << c.query;
        EXPECT_EQ(result.plan.primaryWords, setOf(c.primary)) << c.query;
        EXPECT_EQ(result.semanticText, c.semanticText) << c.query;
    }
}

// Nothing typed must leave nothing behind in any mode, including name and keyword, which build
// their words differently. semanticSource is without a value, not an empty text.
TEST(NativeQueryInterpretation, anEmptyQueryGivesAnEmptyPlanInEveryMode) {
    for (const char* mode : {"balanced", "describe", "name", "keyword"}) {
        const NativeQueryInterpretation result = interpretSearchQuery("", configurationWith(mode));
        EXPECT_TRUE(result.plan.words.empty()) << mode;
        EXPECT_TRUE(result.plan.typedWords.empty()) << mode;
        EXPECT_TRUE(result.plan.subjectWords.empty()) << mode;
        EXPECT_TRUE(result.plan.primaryWords.empty()) << mode;
        EXPECT_TRUE(result.plan.wordPatterns.empty()) << mode;
        EXPECT_EQ(result.semanticText, "") << mode;
        EXPECT_FALSE(result.semanticSource.has_value()) << mode;
    }
}

TEST(NativeQueryInterpretation, triggerWordsAskForTraitsAndLeaveTheContentWords) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    // Each trait lists the words that ask for it. They are compared without regard to case on both
    // sides: "Deep" in the configuration answers to "deep" in the query. A trait with an empty
    // list cannot be asked for, so "loud" stays an ordinary word.
    configuration.traitWords = {{"dark", {"dark", "Deep"}}, {"short", {"short", "brief"}}, {"loud", {}}};
    struct Case {
        const char* query;
        Words traits;
        Words primary;
    };
    // The traits do not come in the order of the query: "Brief DARK" names "short" first and still
    // gives "dark", "short". A query made of a trigger word alone has no primary words left.
    const Case cases[] = {
        {"deep door", {"dark"}, {"door"}},
        {"Brief DARK hit", {"dark", "short"}, {"hit"}},
        {"loud door", {}, {"door", "loud"}},
        {"deep", {"dark"}, {}},
    };
    for (const Case& c : cases) {
        const NativeSearchPlan plan = interpretSearchQuery(c.query, configuration).plan;
        EXPECT_EQ(plan.traits, c.traits) << c.query;
        EXPECT_EQ(plan.primaryWords, setOf(c.primary)) << c.query;
        for (const std::string& trait : c.traits) {
            EXPECT_FALSE(plan.subjectWords.contains(trait)) << c.query;
        }
    }
    EXPECT_EQ(interpretSearchQuery("deep door", configuration).plan.words, (Words{"deep", "door"}))
        << "trigger words are still searched";
}

TEST(NativeQueryInterpretation, synonymsWidenWordsSourcesAndAlternatives) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    configuration.synonyms = {{"door", "doors", "gate"}, {"slam", "bang"}, {"creak", "squeak"}};

    // A group works from any of its members, and "creak" adds nothing because the query does not
    // touch it. "door" is a source, so its whole group may satisfy the source condition. "slam" is
    // none, so "bang" is searched and may stand in for it, but it is not a source word.
    const NativeSearchPlan on = interpretSearchQuery("door slam", configuration).plan;
    EXPECT_EQ(on.words, (Words{"bang", "door", "doors", "gate", "slam"}));
    EXPECT_EQ(on.sourceWords, setOf({"door", "doors", "gate"}));
    EXPECT_EQ(on.primaryWords, setOf({"door", "slam"})) << "synonyms are searched but need not be covered";
    ASSERT_EQ(on.alternatives.size(), 2u);
    EXPECT_EQ(on.alternatives.at("door"), setOf({"doors", "gate"}));
    EXPECT_EQ(on.alternatives.at("slam"), setOf({"bang"}));

    // With both words of a group in the query, each has to be found for itself. If "doors" were an
    // alternative for "door", one hit would cover two subject words.
    const NativeSearchPlan doors = interpretSearchQuery("door doors", configuration).plan;
    EXPECT_EQ(doors.alternatives.at("door"), setOf({"gate"})) << "other subject words are no alternative";

    // Switching the thesaurus off also narrows the source words, so "gate" would no longer satisfy
    // the source condition.
    configuration.thesaurus = false;
    const NativeSearchPlan off = interpretSearchQuery("door slam", configuration).plan;
    EXPECT_EQ(off.words, (Words{"door", "slam"}));
    EXPECT_EQ(off.sourceWords, setOf({"door"}));
    EXPECT_TRUE(off.alternatives.empty());
}

TEST(NativeQueryInterpretation, translationFollowsTheSettingAndTheMode) {
    NativeSearchConfiguration configuration = configurationWith("describe");
    EXPECT_EQ(interpretSearchQuery("avi\xc3\xa3o", configuration).semanticText, "airplane")
        << "the query is folded before the table is asked";
    // Folding does not depend on the setting: without translation the accent is still removed from
    // both the words and the meaning text.
    configuration.translate = false;
    const NativeQueryInterpretation untranslated = interpretSearchQuery("avi\xc3\xa3o", configuration);
    EXPECT_EQ(untranslated.semanticText, "aviao");
    EXPECT_EQ(untranslated.plan.words, (Words{"aviao"}));
}

TEST(NativeQueryInterpretation, aConfiguredTranslationReplacesTheBuiltInOneWithTheSameFoldedKey) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    // The key is folded like the query, so the capital accented form takes the place of the
    // built-in entry for "aviao", and "airplane" is gone from the words. The first translation,
    // "plane", goes into the meaning text, and "jet" is searched only.
    configuration.translations = {{"AVI\xc3\x83O", {"plane", "jet"}}, {"porta", {"door"}}};
    const NativeQueryInterpretation result = interpretSearchQuery("aviao porta", configuration);
    EXPECT_EQ(result.semanticText, "plane door");
    EXPECT_EQ(result.plan.words, (Words{"aviao", "door", "jet", "plane", "porta"}));
    EXPECT_EQ(result.plan.sourceWords, setOf({"door", "porta"})) << "\"porta\" is a source rule";
}

TEST(NativeQueryInterpretation, rulesComeLongestFirstThenInAscendingOrder) {
    const std::vector<NativeSearchTranslationRule> rules = translationRules({});
    // The number of built-in rules is fixed here and again as 46 further down, so both change with
    // the table.
    ASSERT_EQ(rules.size(), 42u);
    // Longer phrases have to come first, or a short rule would replace a part of a longer phrase
    // before the longer rule is tried. Length is counted in characters and not in bytes, so
    // accented letters do not move a rule forward. Equal lengths fall back to ascending order, as
    // with "helicoptero" and "tique taque" at 11 characters each.
    for (std::size_t i = 1; i < rules.size(); ++i) {
        const std::string a = phraseOf(rules[i - 1]);
        const std::string b = phraseOf(rules[i]);
        const std::size_t la = searchCharacterCount(a);
        const std::size_t lb = searchCharacterCount(b);
        EXPECT_TRUE(la > lb || (la == lb && a < b)) << a << " before " << b;
    }
    EXPECT_EQ(phraseOf(rules[0]), "helicoptero");
    EXPECT_EQ(phraseOf(rules[1]), "tique taque");

    const NativeSearchTranslationRule& tique = rules[1];
    EXPECT_EQ(tique.replacement, "clock ticking");
    EXPECT_EQ(tique.tokens, (Words{"clock", "ticking"}));
    EXPECT_EQ(tique.sourceWords, setOf({"tique", "taque"}));
    EXPECT_TRUE(tique.isSource);

    const NativeQueryInterpretation ticking =
        interpretSearchQuery("tique taque", configurationWith("balanced"));
    EXPECT_EQ(ticking.semanticText, "clock ticking");
    EXPECT_EQ(ticking.plan.words, (Words{"clock", "taque", "ticking", "tique"}));
}

TEST(NativeQueryInterpretation, aRuleWithoutTranslationsKeepsItsPhraseAndBlankPhrasesGiveNoRule) {
    // A phrase mapped to an empty list replaces itself and adds no tokens, so applying its rule
    // leaves the text as it was.
    const std::map<std::string, std::vector<std::string>> merged{{"zumbido", {}}, {"", {"x"}}, {"  ", {"y"}}};
    const std::optional<NativeSearchTranslationRule> rule = translationRule("zumbido", merged);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->replacement, "zumbido");
    EXPECT_TRUE(rule->tokens.empty());
    EXPECT_FALSE(rule->isSource);
    EXPECT_FALSE(translationRule("", merged).has_value());
    EXPECT_FALSE(translationRule("  ", merged).has_value());

    NativeSearchConfiguration configuration = configurationWith("balanced");
    // An empty phrase would fit wherever no letter or digit stands on either side, and a blank one
    // between any two words. The "!" in the query offers such places, so "everywhere" or "between"
    // would turn up in the text if these keys gave rules.
    configuration.translations = {{"", {"everywhere"}}, {" ", {"between"}}};
    const NativeQueryInterpretation result = interpretSearchQuery("door ! slam", configuration);
    EXPECT_EQ(result.semanticText, "door slam");
    EXPECT_EQ(result.plan.words, (Words{"door", "slam"}));
}

TEST(NativeQueryInterpretation, catalogueKeysWithPatternCharactersAreMatchedLiterally) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    // These keys would be wildcards or broken expressions if they went into the pattern unescaped.
    // "axb" shows that the dot is no wildcard, and "x ( y" that punctuation is still in the query
    // when the rules are applied.
    configuration.translations = {
        {"c++", {"cplusplus"}}, {"a.b", {"dotted"}}, {"(", {"paren"}}, {"\\", {"slash"}}};
    EXPECT_EQ(interpretSearchQuery("c++ hit", configuration).semanticText, "cplusplus hit");
    EXPECT_EQ(interpretSearchQuery("axb", configuration).semanticText, "axb");
    EXPECT_EQ(interpretSearchQuery("a.b", configuration).semanticText, "dotted");
    EXPECT_EQ(interpretSearchQuery("x ( y", configuration).semanticText, "x paren y");
    EXPECT_EQ(interpretSearchQuery("x \\ y", configuration).semanticText, "x slash y");
    // The 42 built-in rules and the 4 configured ones: none of these keys is dropped.
    EXPECT_EQ(translationRules(configuration.translations).size(), 46u);
}

TEST(NativeQueryInterpretation, aRuleAnswersAsItsExpressionWhetherOrNotItsPhraseIsLiteral) {
    const std::map<std::string, std::vector<std::string>> merged;
    struct Case {
        std::string phrase;
        std::string literal; // what the rule looks for before running its expression
        std::vector<std::string> texts;
    };
    // The literal is a quick first look and not the answer. "tique taquear" and "cc++" contain the
    // phrase but have a letter right beside it, so the expression still has to decide. A rule must
    // therefore give the same result as its expression for each text.
    const std::vector<Case> cases{
        {"tique taque", "tique taque", {"o tique taque", "tique taquear", "tiquetaque", "tique  taque", ""}},
        {"a.b", "a.b", {"a.b", "axb", "ca.b", "x a.b y"}},
        {"c++", "c++", {"c++ hit", "c+", "cc++"}},
        {"relógio", "relógio", {"o relógio", "relógios", "relogio"}},
        // Ill-formed bytes are matched as U+FFFD by the expression: no literal to look for.
        {"caf\xC3", "", {"caf\xC3", "caf\xEF\xBF\xBD", "cafe"}},
    };
    for (const Case& one : cases) {
        const std::optional<NativeSearchTranslationRule> rule = translationRule(one.phrase, merged);
        ASSERT_TRUE(rule.has_value()) << one.phrase;
        EXPECT_EQ(rule->literal, one.literal) << one.phrase;
        for (const std::string& text : one.texts) {
            EXPECT_EQ(rule->matches(text), rule->expression.matches(text)) << one.phrase << " in " << text;
        }
    }
    const std::optional<NativeSearchTranslationRule> clock = translationRule("tique taque", merged);
    EXPECT_TRUE(clock->matches("o tique taque"));
    EXPECT_FALSE(clock->matches("tique taquear"));
}

TEST(NativeQueryInterpretation, exactAndExcludedPhrasesAreSplitTrimmedAndFolded) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    // Commas separate the phrases, blank pieces are dropped, and each phrase loses its outer white
    // space, tabs and line breaks included. The space inside "door slam" stays. Pattern
    // characters, as in "a.*b", are kept as plain text.
    configuration.exact = "door slam, ,  Creak";
    configuration.exclude = "\tLOOP\n,Caf\xc3\xa9 , ,";
    const NativeSearchPlan plan = interpretSearchQuery("door", configuration).plan;
    EXPECT_EQ(plan.exact, (Words{"door slam", "creak"}));
    EXPECT_EQ(plan.exclude, (Words{"loop", "cafe"}));
    EXPECT_EQ(searchPhraseList(""), Words{});
    EXPECT_EQ(searchPhraseList(",,,"), Words{});
    EXPECT_EQ(searchPhraseList(" a.*b , (c) "), (Words{"a.*b", "(c)"}));
}

TEST(NativeQueryInterpretation, rulesPassedInAreUsedUnchanged) {
    NativeSearchConfiguration configuration = configurationWith("balanced");
    configuration.translations = {{"porta", {"door"}}};
    // An empty list means that there are no rules at all, not that the defaults apply: neither the
    // configured "porta" nor the built-in "carro" is translated. A caller that keeps rules between
    // queries has to build them again when the translations change.
    const std::vector<NativeSearchTranslationRule> none;
    EXPECT_EQ(interpretSearchQuery("porta carro", configuration, none).semanticText, "porta carro");
    const std::vector<NativeSearchTranslationRule> built = translationRules(configuration.translations);
    EXPECT_EQ(interpretSearchQuery("porta carro", configuration, built).semanticText, "door car");
}

TEST(NativeQueryInterpretation, typedWordsStaySearchableBesideTheirTranslation) {
    // The capital is visible only in the typed text, so the typed words have to be taken from it
    // before folding. "carro" is then searched, but the rules saw "carrovermelho", and no "car" is
    // added.
    const NativeSearchPlan plan = interpretSearchQuery("CarroVermelho", configurationWith("balanced")).plan;
    // The folded query is one word that no rule knows; the typed words split at the capital.
    EXPECT_EQ(plan.typedWords, setOf({"carro", "vermelho"}));
    EXPECT_EQ(plan.words, (Words{"carro", "carrovermelho", "vermelho"}));
}

// Hostile text must never break interpretation: every word gets a pattern and that pattern finds the
// word literally, in every mode.
TEST(NativeQueryInterpretation, anyTextGivesAPlanThatMatchesLiterally) {
    // One round adds 25 bytes, so 400 rounds reach the 10000. Each round holds a byte that cannot
    // occur in UTF-8, pattern characters, a right-to-left word and an emoji, so the long text
    // repeats the difficulties of the shorter cases.
    std::string tenThousand;
    while (tenThousand.size() < 10000) {
        tenThousand += "Door\xff(slam)* \xd7\x93\xd7\x9c\xd7\xaa \xf0\x9f\x92\xa5 ";
    }
    tenThousand.resize(10000);
    struct Case {
        const char* name;
        std::string query;
        Words words; // in the smart modes
    };
    // The lists are what the balanced mode should search: punctuation, emoji and ill-formed bytes
    // end a word and are no words themselves. One of the queries is written as two adjoining
    // literals because a hex escape would otherwise take in the "a" of "am" as another digit.
    const Case cases[] = {
        {"only punctuation", "!!! ... ,,, ???", {}},
        {"metacharacters", ".*+?()[]{}|\\^$", {}},
        {"metacharacters inside words",
         "door.*slam (creak)+ [hit]{2} a|b ^x$",
         {"b", "creak", "door", "hit", "slam", "x"}},
        {"lone backslash", "\\", {}},
        {"backslash escapes", "\\d+ \\p{L} \\Q", {"d", "l", "p", "q"}},
        {"ill-formed UTF-8",
         "do\xffor \xc3(sl\xe2\x82"
         "am",
         {"am", "sl"}}, // "do" and "or" are stop words
        {"emoji", "\xf0\x9f\x92\xa5 boom \xf0\x9f\x9a\xaa\xf0\x9f\x9a\xaa", {"boom"}},
        {"right-to-left",
         "\xd7\x93\xd7\x9c\xd7\xaa \xd8\xa8\xd8\xa7\xd8\xa8 door",
         {"door", "\xd7\x93\xd7\x9c\xd7\xaa", "\xd8\xa8\xd8\xa7\xd8\xa8"}},
        {"ten thousand characters", tenThousand, {"door", "slam", "\xd7\x93\xd7\x9c\xd7\xaa"}},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"balanced", "describe", "name", "keyword"}) {
            NativeSearchConfiguration configuration = configurationWith(mode);
            // The same text also goes through the splitting of exact and excluded phrases, so that
            // path has to cope with it as well.
            configuration.exact = c.query;
            configuration.exclude = c.query;
            const NativeQueryInterpretation result = interpretSearchQuery(c.query, configuration);
            const NativeSearchPlan& plan = result.plan;
            if (std::string(mode) == "balanced") {
                Words expected = c.words;
                // The plan's words come in sorted order, so the expected ones are brought into the
                // same order before they are compared.
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(plan.words, expected) << c.name;
            }
            EXPECT_EQ(plan.wordPatterns.size(), plan.words.size()) << c.name << " in " << mode;
            for (const std::string& word : plan.words) {
                // Finding the word between two others shows that its pattern is valid and literal.
                // The second text shows that it does not match just anything: even the one-letter
                // word "q" must not be found in "qqqq", since only whole words count.
                EXPECT_TRUE(fieldMatchesWord(word, "x " + word + " x", plan)) << c.name << ": " << word;
                EXPECT_FALSE(fieldMatchesWord(word, "zzzz qqqq", plan)) << c.name << ": " << word;
            }
            if (std::string(mode) == "keyword") {
                // Keyword mode hands the query on byte for byte, ill-formed bytes included.
                EXPECT_EQ(result.semanticText, c.query) << c.name;
            }
        }
    }
}

} // namespace
} // namespace zav
