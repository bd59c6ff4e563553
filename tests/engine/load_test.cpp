// Engine::load: every refusal with its code and message, in the order the
// checks run, and the documents that must pass.
#include <gtest/gtest.h>

#include <cmath>

#include "core/json.h"
#include "engine/engine.h"
#include "scenario.h"

namespace torva::engine {
namespace {

using testing::clipless;
using testing::cond;
using testing::delivery;
using testing::input;
using testing::loop;
using testing::transition;
using testing::when;

// One refused document and the exact answer expected for it. Code and message are both compared
// whole, so rewording a message in the engine means changing its rows here too.
struct Refusal {
    // Becomes the last part of the test's name through the generator at the end of the table.
    // gtest accepts only letters, digits and underscores there, and two rows of one table must not
    // share a name.
    const char* name;
    std::string document;
    // Points at a string literal in each row. The comparison in the test goes by the characters,
    // since the code on the engine's side is a string object.
    const char* code;
    std::string message;  // "{col}" stands for the column of the anchor's last character
    // Needed only when the message holds the column placeholder. The first place where this text
    // occurs in the document is the one that counts, so it must be long enough not to match
    // earlier. The rows without a placeholder leave it out and get an empty string.
    std::string anchor = {};
};

// gtest finds this overload through the namespace of Refusal and uses it to show the parameter.
// Without it a failing row would be printed as a dump of the object's bytes.
void PrintTo(const Refusal& row, std::ostream* os) { *os << row.name; }

// Fills in the column so that no row has to count characters by hand. In
// duplicate_delivery_version the anchor starts at offset 0 and is 28 characters long, so the
// message must end in column 28, which is the opening quote of the repeated key.
std::string expected_message(const Refusal& row) {
    const auto at = row.message.find("{col}");
    if (at == std::string::npos) return row.message;
    // Searches from the start of the document and stops at the first match, giving an offset that
    // counts from zero.
    const auto found = row.document.find(row.anchor);
    // An empty anchor would be found at offset 0 and yield column 0, and a mistyped one would not
    // be found at all. Both return a text that names the mistake, so the row fails on its own
    // error and not on a puzzling number.
    if (row.anchor.empty() || found == std::string::npos) return "(anchor not in the document)";
    std::string out = row.message;
    // The zero-based offset plus the anchor's length is the one-based column of its last
    // character. The 5 is the length of the placeholder. The sum counts from the start of the
    // whole document, so it is a column only when no line break comes before the anchor; rows with
    // line breaks write their position out.
    return out.replace(at, 5, std::to_string(found + row.anchor.size()));
}

// Wraps the members of a graph in a document whose two versions are both 1, so that loading gets
// past the version checks and reaches the graph itself. The argument is bare JSON members without
// the outer braces. It follows a comma, so an empty argument would give malformed JSON.
std::string graph_doc(std::string_view graph_members) {
    // The first literal and the string_view are both turned into strings because neither can be
    // joined to the other with + as it stands. The closing braces end the graph and then the
    // document.
    return std::string(R"({"deliverySchemaVersion":1,"runtimeGraph":{"runtimeGraphSchemaVersion":1,)") +
           std::string(graph_members) + "}}";
}

// One edge "e" from a to b around the given extra members.
std::string edge_doc(std::string_view extra, std::string_view inputs = "") {
    // Both ends of the edge exist and its duration is a plain 1.0, so a refusal can only come from
    // the extra members or the inputs. An empty inputs text becomes an empty list, not a list with
    // one blank entry.
    return delivery("a", {"a", "b"}, {transition("e", "a", "b", 1.0, extra)},
                    inputs.empty() ? std::initializer_list<std::string>{} : std::initializer_list<std::string>{std::string(inputs)});
}

// Takes the expected text for malformed JSON from the parser itself. The syntax rows therefore
// check that Engine::load hands on the parser's own message with its position, and they stay valid
// when the parser's wording changes.
std::string syntax_error_of(std::string_view text) {
    auto parsed = json::parse(text);
    // The error is read only when parsing failed. Text that turns out to be valid yields a marker
    // in place of a message, so a row meant to be malformed cannot pass by accident.
    return parsed ? "(parsed)" : parsed.error().located();
}

// Adds no set-up of its own; it only ties the parameter type to the suite name that the test and
// its table share.
class LoadRefuses : public ::testing::TestWithParam<Refusal> {};

// Runs once for each row of the table below. Every assertion prints the document, because the
// row's name alone does not show the text that was built by the helpers.
TEST_P(LoadRefuses, WithCodeAndMessage) {
    const Refusal& row = GetParam();
    auto loaded = Engine::load(row.document);
    // Must stop the test here: a load that succeeded has no error for the next two lines to read.
    ASSERT_FALSE(loaded.ok()) << row.document;
    EXPECT_EQ(loaded.error().code, row.code) << row.document;
    // The placeholder is resolved here, when the row runs, so a bad anchor shows up as a failure
    // of that row alone.
    EXPECT_EQ(loaded.error().message, expected_message(row)) << row.document;
}

// Ends after a comma with the object still open. One constant serves as both the document and the
// source of the expected message, so the two cannot drift apart.
const std::string truncated = R"({"deliverySchemaVersion":1,)";

// Several rows hold two faults at once and so fix which one is reported. In
// records_read_before_graph_checks the bad isLoop wins over the repeated node and the unknown
// initial node, because the records are read before the graph is checked. In
// numbers_before_conditions the zero speed wins over the unknown operator, and in requires_order
// the unknown name wins over the null after it. Moving a check in the engine breaks these rows
// first. The contract rows also show that numbers are quoted as plain decimals: 2e21 appears with
// 21 zeros and 1.5e-7 as 0.00000015.
INSTANTIATE_TEST_SUITE_P(
    Engine, LoadRefuses,
    ::testing::Values(
        // Readable text: the whole text must read, as the version record.
        Refusal{"syntax", truncated, "unreadable", syntax_error_of(truncated)},
        Refusal{"syntax_deep_in_graph", graph_doc(R"("initialNode":"a","nodes":[{"id":"a"},],"edges":[])"),
                "unreadable", syntax_error_of(graph_doc(R"("initialNode":"a","nodes":[{"id":"a"},],"edges":[])"))},
        Refusal{"top_string", R"("x")", "unreadable",
                "invalid type: string \"x\", expected struct WireVersions at line 1 column 3"},
        Refusal{"top_number", "5", "unreadable", "invalid type: integer `5`, expected struct WireVersions at line 1 column 1"},
        Refusal{"top_null", "null", "unreadable", "invalid type: null, expected struct WireVersions at line 1 column 4"},
        Refusal{"top_bool", " true", "unreadable",
                "invalid type: boolean `true`, expected struct WireVersions at line 1 column 5"},
        Refusal{"duplicate_delivery_version", R"({"deliverySchemaVersion":1,"deliverySchemaVersion":1})", "unreadable",
                "duplicate field `deliverySchemaVersion` at line 1 column {col}", R"({"deliverySchemaVersion":1,")"},
        Refusal{"duplicate_requires", "{\"requires\":[],\n  \"requires\":null}", "unreadable",
                "duplicate field `requires` at line 2 column 3"},
        Refusal{"duplicate_graph", R"({"runtimeGraph":1,"runtimeGraph":2,"deliverySchemaVersion":2})", "unreadable",
                "duplicate field `runtimeGraph` at line 1 column {col}", R"({"runtimeGraph":1,")"},
        // Delivery version.
        Refusal{"delivery_version_2", R"({"deliverySchemaVersion":2,"runtimeGraph":{"runtimeGraphSchemaVersion":1}})",
                "unsupported_delivery", "deliverySchemaVersion must be 1"},
        Refusal{"delivery_version_2_with_bad_graph", R"({"deliverySchemaVersion":2,"runtimeGraph":{"nodes":"x"}})",
                "unsupported_delivery", "deliverySchemaVersion must be 1"},
        Refusal{"delivery_version_string", R"({"deliverySchemaVersion":"1","runtimeGraph":{}})", "unsupported_delivery",
                "deliverySchemaVersion must be 1"},
        Refusal{"delivery_version_absent", R"({"runtimeGraph":{"runtimeGraphSchemaVersion":1}})", "unsupported_delivery",
                "deliverySchemaVersion must be 1"},
        // Player contract.
        Refusal{"contract_2", R"({"deliverySchemaVersion":1,"playerContract":2})", "unsupported_contract", "playerContract 2"},
        Refusal{"contract_fraction", R"({"deliverySchemaVersion":1,"playerContract":1.5})", "unsupported_contract",
                "playerContract 1.5"},
        Refusal{"contract_exponent", R"({"deliverySchemaVersion":1,"playerContract":2e21})", "unsupported_contract",
                "playerContract 2000000000000000000000"},
        Refusal{"contract_small", R"({"deliverySchemaVersion":1,"playerContract":1.5e-7})", "unsupported_contract",
                "playerContract 0.00000015"},
        // Required features.
        Refusal{"requires_upper_case", R"({"deliverySchemaVersion":1,"requires":["any-state","Any-State"]})",
                "missing_feature", "Any-State"},
        Refusal{"requires_number", R"({"deliverySchemaVersion":1,"requires":[1]})", "missing_feature",
                "requires lists something that is not a name"},
        Refusal{"requires_single_string", R"({"deliverySchemaVersion":1,"requires":"any-state"})", "missing_feature",
                "requires lists something that is not a name"},
        Refusal{"requires_order", R"({"deliverySchemaVersion":1,"requires":["teleport",null]})", "missing_feature",
                "teleport"},
        // Graph version.
        Refusal{"graph_is_string", R"({"deliverySchemaVersion":1,"runtimeGraph":"x"})", "unsupported_graph",
                "runtimeGraphSchemaVersion must be 1"},
        Refusal{"graph_absent", R"({"deliverySchemaVersion":1})", "unsupported_graph", "runtimeGraphSchemaVersion must be 1"},
        Refusal{"graph_version_2", R"({"deliverySchemaVersion":1,"runtimeGraph":{"runtimeGraphSchemaVersion":2}})",
                "unsupported_graph", "runtimeGraphSchemaVersion must be 1"},
        Refusal{"graph_version_last_counts",
                R"({"deliverySchemaVersion":1,"runtimeGraph":{"runtimeGraphSchemaVersion":1,"runtimeGraphSchemaVersion":"1"}})",
                "unsupported_graph", "runtimeGraphSchemaVersion must be 1"},
        // Graph records. A missing field is reported at the
        // object's closing brace, a duplicate at the repeated key, a wrong
        // scalar where it ends and a wrong container where it starts.
        Refusal{"missing_initial_node", graph_doc(R"("nodes":[],"edges":[])"), "unreadable",
                "missing field `initialNode` at line 1 column {col}", R"("edges":[]})"},
        Refusal{"missing_edges_after_nodes", graph_doc(R"("initialNode":"a","nodes":[])"), "unreadable",
                "missing field `edges` at line 1 column {col}", R"("nodes":[]})"},
        Refusal{"nodes_not_a_sequence", graph_doc(R"("initialNode":"a","nodes":{},"edges":[])"), "unreadable",
                "invalid type: map, expected a sequence at line 1 column {col}", R"("nodes":{)"},
        Refusal{"node_is_string", graph_doc(R"("initialNode":"a","nodes":["a"],"edges":[])"), "unreadable",
                "invalid type: string \"a\", expected struct WireNode at line 1 column {col}", R"(["a")"},
        Refusal{"node_duplicate_id", graph_doc("\"initialNode\":\"a\",\n\"nodes\":[{\"id\":\"a\",\n  \"id\":\"b\"}],\"edges\":[]"),
                "unreadable", "duplicate field `id` at line 3 column 3"},
        Refusal{"initial_node_number", graph_doc(R"("initialNode":7,"nodes":[],"edges":[])"), "unreadable",
                "invalid type: integer `7`, expected a string at line 1 column {col}", R"("initialNode":7)"},
        Refusal{"is_loop_string", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"id":"e","isLoop":"no"}])"),
                "unreadable", "invalid type: string \"no\", expected a boolean at line 1 column {col}", R"("isLoop":"no")"},
        Refusal{"duration_missing", graph_doc(R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[{"id":"e","source":"a","target":"a","isLoop":true}])"),
                "unreadable", "missing field `duration` at line 1 column {col}", R"("isLoop":true})"},
        Refusal{"source_missing_before_later_fields", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"id":"e","target":"a"}])"),
                "unreadable", "missing field `source` at line 1 column {col}", R"("target":"a"})"},
        Refusal{"duration_string", graph_doc(R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[{"duration":"1"}])"),
                "unreadable", "invalid type: string \"1\", expected f64 at line 1 column {col}", R"("duration":"1")"},
        Refusal{"edge_duplicate_id", graph_doc(R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[{"id":"e","id":"e"}])"),
                "unreadable", "duplicate field `id` at line 1 column {col}", R"({"id":"e",")"},
        Refusal{"condition_duplicate_op", edge_doc(R"("conditions":[{"input":"x","op":"==","op":"=="}])"), "unreadable",
                "duplicate field `op` at line 1 column {col}", R"("op":"==",")"},
        Refusal{"condition_not_object", edge_doc(R"("conditions":[true])"), "unreadable",
                "invalid type: boolean `true`, expected struct WireCondition at line 1 column {col}", R"("conditions":[true)"},
        Refusal{"condition_without_input", edge_doc(R"("conditions":[{"op":"=="}])"), "unreadable",
                "missing field `input` at line 1 column {col}", R"("op":"=="})"},
        Refusal{"groups_not_nested", edge_doc(R"("conditionGroups":[{"input":"x"}])"), "unreadable",
                "invalid type: map, expected a sequence at line 1 column {col}", R"("conditionGroups":[{)"},
        Refusal{"videos_string", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"videos":"x.mp4"}])"), "unreadable",
                "invalid type: string \"x.mp4\", expected struct WireVideos at line 1 column {col}", R"("videos":"x.mp4")"},
        Refusal{"variants_string", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"videos":{"variants":"big"}}])"),
                "unreadable", "invalid type: string \"big\", expected a map of sizes at line 1 column {col}", R"("variants":"big")"},
        Refusal{"variants_sequence", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"videos":{"variants":[]}}])"),
                "unreadable", "invalid type: sequence, expected a map of sizes at line 1 column {col}", R"("variants":[)"},
        Refusal{"variant_size_number", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"videos":{"variants":{"s":1}}}])"),
                "unreadable", "invalid type: integer `1`, expected struct WireFiles at line 1 column {col}", R"({"s":1)"},
        Refusal{"variant_file_number", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"videos":{"variants":{"s":{"av1":1}}}}])"),
                "unreadable", "invalid type: integer `1`, expected a string at line 1 column {col}", R"({"av1":1)"},
        Refusal{"sound_number", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"sound":3}])"), "unreadable",
                "invalid type: integer `3`, expected struct WireSound at line 1 column {col}", R"("sound":3)"},
        Refusal{"sound_loop_string", graph_doc(R"("initialNode":"a","nodes":[],"edges":[{"sound":{"loop":"yes"}}])"),
                "unreadable", "invalid type: string \"yes\", expected a boolean at line 1 column {col}", R"("loop":"yes")"},
        Refusal{"input_default_string", graph_doc(R"("initialNode":"a","nodes":[],"edges":[],"inputs":[{"name":"x","type":"boolean","default":"true"}])"),
                "unreadable", "invalid type: string \"true\", expected a boolean or a number at line 1 column {col}", R"("default":"true")"},
        Refusal{"input_default_null", graph_doc(R"("initialNode":"a","nodes":[],"edges":[],"inputs":[{"name":"x","type":"boolean","default":null}])"),
                "unreadable", "invalid type: null, expected a boolean or a number at line 1 column {col}", R"("default":null)"},
        Refusal{"input_default_object", graph_doc(R"("initialNode":"a","nodes":[],"edges":[],"inputs":[{"name":"x","type":"boolean","default":{}}])"),
                "unreadable", "invalid type: map, expected a boolean or a number at line 1 column {col}", R"("default":{)"},
        Refusal{"input_missing_default", graph_doc(R"("initialNode":"a","nodes":[],"edges":[],"inputs":[{"name":"x","type":"boolean"}])"),
                "unreadable", "missing field `default` at line 1 column {col}", R"("type":"boolean"})"},
        Refusal{"input_not_object", graph_doc(R"("initialNode":"a","nodes":[],"edges":[],"inputs":[[]])"), "unreadable",
                "invalid type: sequence, expected struct WireInput at line 1 column {col}", R"("inputs":[[)"},
        Refusal{"records_read_before_graph_checks",
                graph_doc(R"("initialNode":"z","nodes":[{"id":"a"},{"id":"a"}],"edges":[{"isLoop":1}])"), "unreadable",
                "invalid type: integer `1`, expected a boolean at line 1 column {col}", R"("isLoop":1)"},
        // Nodes: unique, and the initial node among them.
        Refusal{"duplicate_node", delivery("a", {"a", "b", "a"}, {}), "invalid_graph", "duplicate node a"},
        Refusal{"initial_not_a_node", delivery("z", {"a"}, {}), "invalid_graph", "initialNode is not a node"},
        Refusal{"duplicate_node_before_initial", delivery("z", {"a", "a"}, {}), "invalid_graph", "duplicate node a"},
        // Edges, each in document order: unique, with known ends and a loop flag that fits.
        Refusal{"duplicate_edge", delivery("a", {"a"}, {loop("l", "a"), loop("l", "a")}), "invalid_graph", "duplicate edge l"},
        Refusal{"missing_target", delivery("a", {"a"}, {transition("e", "a", "nowhere")}), "invalid_graph",
                "edge e names a missing node"},
        Refusal{"missing_source", delivery("a", {"a"}, {transition("e", "nowhere", "a")}), "invalid_graph",
                "edge e names a missing node"},
        Refusal{"missing_target_any_state", delivery("a", {"a"}, {testing::any_state("e", "nowhere", when({cond("x")}))}),
                "invalid_graph", "edge e names a missing node"},
        Refusal{"any_state_loop",
                graph_doc(R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[{"id":"e","source":"*","target":"a","isLoop":true,"duration":1}])"),
                "invalid_graph", "edge e isLoop disagrees"},
        Refusal{"loop_flag_on_transition",
                graph_doc(R"("initialNode":"a","nodes":[{"id":"a"},{"id":"b"}],"edges":[{"id":"e","source":"a","target":"b","isLoop":true,"duration":1}])"),
                "invalid_graph", "edge e isLoop disagrees"},
        Refusal{"self_edge_not_loop",
                graph_doc(R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[{"id":"e","source":"a","target":"a","isLoop":false,"duration":1}])"),
                "invalid_graph", "edge e isLoop disagrees"},
        Refusal{"negative_duration", delivery("a", {"a"}, {loop("e", "a", -0.5)}), "invalid_graph", "edge e numbers"},
        Refusal{"zero_speed", edge_doc(R"("speed":0)"), "invalid_graph", "edge e numbers"},
        Refusal{"negative_speed", edge_doc(R"("speed":-1)"), "invalid_graph", "edge e numbers"},
        Refusal{"speed_input_undeclared", edge_doc(R"("speedInput":"pace")"), "invalid_graph", "edge e speedInput"},
        Refusal{"speed_input_not_number", edge_doc(R"("speedInput":"pace")", input("pace", "boolean", "1")),
                "invalid_graph", "edge e speedInput"},
        Refusal{"operator_key", edge_doc(R"("conditions":[{"input":"x","operator":"=="}])"), "unknown_condition_key",
                "edge e: operator, not op"},
        Refusal{"operator_before_op", edge_doc(R"("conditions":[{"input":"x","op":7,"operator":false}])"),
                "unknown_condition_key", "edge e: operator, not op"},
        Refusal{"op_number", edge_doc(R"("conditions":[{"input":"x","op":1}])"), "unknown_operator",
                "edge e: op is not a string"},
        Refusal{"op_null", edge_doc(R"("conditions":[{"input":"x","op":null}])"), "unknown_operator",
                "edge e: op is not a string"},
        Refusal{"op_reversed", edge_doc(R"("conditions":[{"input":"x","op":"=<"}])"), "unknown_operator", "edge e: =<"},
        Refusal{"op_single_equals", edge_doc(R"("conditions":[{"input":"x","op":"="}])"), "unknown_operator", "edge e: ="},
        Refusal{"op_word", edge_doc(R"("conditions":[{"input":"x","op":"eq"}])"), "unknown_operator", "edge e: eq"},
        Refusal{"value_string", edge_doc(R"("conditions":[{"input":"x","value":"true"}])"), "invalid_graph",
                "edge e: a condition value is not a boolean or a number"},
        Refusal{"value_null", edge_doc(R"("conditions":[{"input":"x","value":null}])"), "invalid_graph",
                "edge e: a condition value is not a boolean or a number"},
        Refusal{"value_in_second_group", edge_doc(R"("conditionGroups":[[{"input":"x"}],[{"input":"y","value":[]}]])"),
                "invalid_graph", "edge e: a condition value is not a boolean or a number"},
        Refusal{"numbers_before_conditions", edge_doc(R"("speed":0,"conditions":[{"input":"x","op":"?"}])"),
                "invalid_graph", "edge e numbers"},
        Refusal{"first_failing_edge_wins",
                delivery("a", {"a", "b"}, {transition("one", "a", "b", 1.0, R"("speed":0)"), transition("two", "a", "zz")}),
                "invalid_graph", "edge one numbers"}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// One document that must load. Only success is checked; what the compiled graph holds is left to
// the separate tests further down.
struct Accepted {
    // Follows the same naming rule as the refusal rows, as it also ends up in the test's name.
    const char* name;
    std::string document;
};

// Keeps failure output to the row's name, as for Refusal.
void PrintTo(const Accepted& row, std::ostream* os) { *os << row.name; }

// A suite apart from LoadRefuses because its parameter type differs, and a gtest fixture carries
// just one.
class LoadAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(LoadAccepts, Document) {
    auto loaded = Engine::load(GetParam().document);
    // On failure the engine's code and message are printed, which tells which check refused the
    // document. The error is read only when the load failed, since a loaded engine has none.
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().code + ": " + loaded.error().message);
}

// A single node without edges, inputs or loops: none of these is needed for a graph to load.
const std::string minimal = delivery("a", {"a"}, {});

INSTANTIATE_TEST_SUITE_P(
    Engine, LoadAccepts,
    ::testing::Values(
        Accepted{"minimal", minimal},
        Accepted{"contract_string",
                 R"({"deliverySchemaVersion":1,"playerContract":"two","runtimeGraph":{"runtimeGraphSchemaVersion":1,"initialNode":"a","nodes":[{"id":"a"}],"edges":[]}})"},
        Accepted{"contract_null",
                 R"({"deliverySchemaVersion":1.0,"playerContract":null,"runtimeGraph":{"runtimeGraphSchemaVersion":1e0,"initialNode":"a","nodes":[{"id":"a"}],"edges":[]}})"},
        Accepted{"contract_one_fraction",
                 R"({"deliverySchemaVersion":1,"playerContract":1.0,"requires":null,"runtimeGraph":{"runtimeGraphSchemaVersion":1,"initialNode":"a","nodes":[{"id":"a"}],"edges":[]}})"},
        Accepted{"known_features",
                 R"({"deliverySchemaVersion":1,"requires":["any-state","condition-groups"],"runtimeGraph":{"runtimeGraphSchemaVersion":1,"initialNode":"a","nodes":[{"id":"a"}],"edges":[]}})"},
        Accepted{"graph_version_repeated",
                 R"({"deliverySchemaVersion":1,"runtimeGraph":{"runtimeGraphSchemaVersion":2,"runtimeGraphSchemaVersion":1,"initialNode":"a","nodes":[{"id":"a"}],"edges":[]}})"},
        Accepted{"unknown_keys_anywhere",
                 R"({"deliverySchemaVersion":1,"x":[{}],"release":{"id":3},"runtimeGraph":{"runtimeGraphSchemaVersion":1,"autoPlay":"maybe","autoPlay":1,"initialNode":"a","nodes":[{"id":"a","transparentThumbnailUrl":5,"zz":null}],"edges":[{"id":"l","source":"a","target":"a","isLoop":true,"duration":0,"hasAudio":"yes","hasAudio":2,"movement":[1],"sound":{"url":"s.mp3","volume":"loud","volume":1},"videos":{"av1":"l.mp4","other":9},"conditions":[{"input":"x","note":{},"operator":null}]}]}})"},
        Accepted{"duration_zero_and_negative_zero", delivery("a", {"a"}, {loop("l", "a", 0.0), loop("m", "a", -0.0)})},
        Accepted{"undeclared_condition_key", edge_doc(when({cond("nobody::declares", ">", "3")}))},
        Accepted{"operator_null", edge_doc(R"("conditions":[{"input":"x","op":"<=","value":false,"operator":null}])")},
        Accepted{"ignored_conditions_not_checked",
                 edge_doc(R"("conditions":[{"input":"x","op":"??"}],"conditionGroups":[[{"input":"y"}]])")},
        Accepted{"optional_nulls", edge_doc(R"("speed":null,"priority":null,"speedInput":null,"conditions":null,"conditionGroups":null,"sound":null)")},
        Accepted{"speed_input_declared_number_once",
                 delivery("a", {"a", "b"}, {transition("e", "a", "b", 1.0, R"("speedInput":"pace")")},
                          {input("pace", "number", "1"), input("pace", "boolean", "true")})},
        Accepted{"all_six_operators",
                 edge_doc(R"("conditions":[{"input":"x","op":"=="},{"input":"x","op":"!="},{"input":"x","op":">"},{"input":"x","op":"<"},{"input":"x","op":">="},{"input":"x","op":"<="}])")}),
    [](const ::testing::TestParamInfo<Accepted>& p) { return std::string(p.param.name); });

// What the compiled graph keeps from the delivery's media and conditions.
TEST(EngineLoad, ClipAndSoundFacts) {
    // Seven loops on one node, each trying a single media fact. The checks below find them by
    // position, so a new edge belongs at the end. Adjacent literals are joined into one text,
    // which is why every edge but the last carries its own comma and the final literal closes the
    // list.
    const std::string doc = graph_doc(
        R"("initialNode":"a","nodes":[{"id":"a"}],"edges":[)"
        R"({"id":"empty_av1","source":"a","target":"a","isLoop":true,"duration":1,"videos":{"av1":""}},)"
        R"({"id":"empty_size","source":"a","target":"a","isLoop":true,"duration":1,"videos":{"variants":{"small":{}}}},)"
        R"({"id":"sized","source":"a","target":"a","isLoop":true,"duration":1,"videos":{"av1":null,"variants":{"small":{"webm":"s.webm"}}}},)"
        R"({"id":"size_replaced","source":"a","target":"a","isLoop":true,"duration":1,"videos":{"variants":{"s":{"hevc":"x"},"s":{}}}},)"
        R"({"id":"loop_no_url","source":"a","target":"a","isLoop":true,"duration":1,"sound":{"loop":true}},)"
        R"({"id":"looping","source":"a","target":"a","isLoop":true,"duration":1,"sound":{"url":"s.mp3","loop":true}},)"
        R"({"id":"once","source":"a","target":"a","isLoop":true,"duration":1,"sound":{"url":"","loop":null}})"
        "]");
    auto loaded = Engine::load(doc);
    // Without a loaded engine there is no graph to read, so the test stops here and shows the
    // refusal.
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const Graph& g = loaded->graph();
    // Guards the indexing below, which would otherwise run past the end if an edge were lost. The
    // compiled edges keep the document's order.
    ASSERT_EQ(g.edges.size(), 7u);
    EXPECT_TRUE(g.edges[0].has_clip);
    // A size that lists no files does not count as a clip, even though the videos record and the
    // size are both there.
    EXPECT_FALSE(g.edges[1].has_clip);
    // A null av1 is treated as absent, and one file inside one size is enough.
    EXPECT_TRUE(g.edges[2].has_clip);
    // The size "s" is given twice, and the later one replaces the earlier whole. They are not
    // merged, so the hevc file is gone and nothing is left to play.
    EXPECT_FALSE(g.edges[3].has_clip);
    // The loop flag alone makes no sound: without a url the edge stays silent.
    EXPECT_EQ(g.edges[4].sound, SoundKind::None);
    EXPECT_EQ(g.edges[5].sound, SoundKind::Looping);
    // A null loop counts as not looping, so the sound plays once per start of its clip.
    EXPECT_EQ(g.edges[6].sound, SoundKind::Once);
}

// Covers how the flat condition list and the group list of an edge are turned into one set of
// groups.
TEST(EngineLoad, ConditionGroupsFormation) {
    // Compiles an edge with the given members and hands back its groups. edge_doc makes exactly
    // one edge, so index 0 is that edge.
    const auto groups_of = [](std::string_view extra) {
        auto loaded = Engine::load(edge_doc(extra));
        // An ASSERT would not compile here, because it returns nothing from a lambda that has to
        // return a vector. This check also matters for the first case below: a refused document
        // yields an empty vector, which would look just like an unconditional edge.
        EXPECT_TRUE(loaded.ok());
        // The groups are copied out, since the engine that owns the graph is destroyed when the
        // lambda returns.
        return loaded.ok() ? loaded->graph().edges[0].groups : std::vector<ConditionGroup>{};
    };
    // An empty condition list and only empty groups: unconditional.
    EXPECT_TRUE(groups_of(R"("conditions":[],"conditionGroups":[[]])").empty());
    // An empty group list falls back to the conditions.
    auto fallback = groups_of(R"("conditions":[{"input":"x","op":">","value":2}],"conditionGroups":[])");
    // The flat conditions become one single group. The size has to be certain before the elements
    // are indexed.
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0][0].key, "x");
    EXPECT_EQ(fallback[0][0].op, Op::Gt);
    // The document's integer 2 is held as a floating-point number, so the expected value must be
    // written 2.0.
    EXPECT_EQ(fallback[0][0].value, InputValue{2.0});
    // Non-empty groups win; empty ones are dropped; the value defaults to true.
    auto groups = groups_of(R"("conditions":[{"input":"x"}],"conditionGroups":[[],[{"input":"y","op":"!="}],[]])");
    // Of the three groups only the middle one has a condition, so only that one survives.
    ASSERT_EQ(groups.size(), 1u);
    // The key is y and not x: when the groups win, the flat conditions are left out altogether and
    // not added to them.
    EXPECT_EQ(groups[0][0].key, "y");
    EXPECT_EQ(groups[0][0].op, Op::Ne);
    EXPECT_EQ(groups[0][0].value, InputValue{true});
}

// The nominal length is the duration in seconds divided by the speed, in whole milliseconds. The
// durations are picked to hit the rounding ties and the upper limit, and the input x is declared
// twice to show which declaration the table keeps.
TEST(EngineLoad, NumbersAndTables) {
    auto loaded = Engine::load(delivery(
        "a", {"a", "b"},
        {transition("half", "a", "b", 0.0025, R"("speed":1,"priority":-0.0)"),
         transition("odd", "a", "b", 0.0035, R"("speed":1)"), transition("slow", "b", "a", 3.0, R"("speed":0.5)"),
         transition("huge", "b", "a", 1e300, R"("speed":1e-300)")},
        {input("x", "boolean", "true"), input("x", "number", "3")}));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const Graph& g = loaded->graph();
    EXPECT_EQ(g.edges[0].nominal_ms, 2u);  // 2.5 rounds to even
    EXPECT_EQ(g.edges[1].nominal_ms, 4u);  // 3.5 rounds to even
    // 3.0 seconds at half speed take 6 seconds.
    EXPECT_EQ(g.edges[2].nominal_ms, 6000u);
    // 1e300 divided by 1e-300 is beyond what a double can hold. The length stops at the largest
    // 64-bit value and does not wrap round to a small one.
    EXPECT_EQ(g.edges[3].nominal_ms, UINT64_MAX);
    // The document gives -0.0, and the sign is dropped on loading. Comparing with 0.0 would not
    // notice, because the two zeros are equal, so the sign bit is tested directly.
    EXPECT_FALSE(std::signbit(g.edges[0].priority));
    // The lookup returns a pointer, null for an undeclared key, so this must hold before the lines
    // below follow it.
    ASSERT_NE(g.declared("x"), nullptr);
    EXPECT_EQ(g.declared("x")->type, "number");  // the later declaration wins
    // The value is replaced together with the type; the boolean true of the first declaration
    // leaves no trace.
    EXPECT_EQ(g.declared("x")->value, InputValue{3.0});
}

// Loading alone enters no node and plays nothing. The initial node is entered on the Start event,
// so before that there is nothing to show, wait for or play next, and the clock stands at 0.
TEST(EngineLoad, FreshEngineHasNoNode) {
    auto loaded = Engine::load(delivery("a", {"a"}, {loop("l", "a")}));
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->showing().has_value());
    EXPECT_FALSE(loaded->next_deadline().has_value());
    EXPECT_FALSE(loaded->next_clip().has_value());
    EXPECT_EQ(loaded->now_ms(), 0u);
}

}  // namespace
}  // namespace torva::engine
