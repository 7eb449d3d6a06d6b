#!/usr/bin/env python3
"""Record and compare the outputs of a large set of vantric-cli runs.

A refactoring that must not change what the program writes can be checked by recording the
outputs of the old and the new executable and comparing the two recordings byte for byte:

  scripts/output_corpus.py record --cli PATH --out DIR [--jobs N] [--only GLOB]
  scripts/output_corpus.py compare DIR_A DIR_B [--strict]
  scripts/output_corpus.py list [--only GLOB]
  scripts/output_corpus.py selftest      # the comparison's rules on small hand-made documents

The cases are generated as cross products over commands, data sets and options (see
build_cases). Every case runs with /work/main (the repository root, found from this file) as its
working directory, with data paths relative to it, and writes its outputs into DIR/<case-id>/:

  cmd.txt          the command line ($CASE = the case folder, $CORPUS = DIR)
  rc, stdout, stderr
  report.txt | report.html | report.md    one --report per case (the option is not repeatable;
                                          the format is picked from the case id)
  result.json      --json
  figure.svg | figure.png, figure-data.txt   where the command draws a chart
  saved.txt        --save-data

A few cases (the "derive" effect-size runs) save tables that later cases analyse; they run first.
The output folder's own path must not show in any output (it differs between recordings); record
checks for it and for "/tmp/" and warns.

compare accepts two expected changes in JSON files of B unless --strict is given: the top-level
keys "status" (a string) and "message_codes" (an array of strings) of analyze, pubbias and draw
documents, when A lacks them, and, in the "messages" array of analyze documents, added report lines
on data problems that the array did not carry before (ADDED_MESSAGES: the grouped analysis's
"Please filter problematic data to continue" and the random-effects Dovrin fail-safe notes). Both documents are parsed (number texts and key order kept),
the change is removed from B, and the re-serialised documents must be equal; B's JSON must still
be laid out as the program writes it. Without a normalisation the raw bytes must be equal.

Exit status: record 0 when every case ran with its expected exit status, 1 otherwise (all outputs
are written either way); compare 0 when nothing differs, 1 otherwise; 2 for a usage error.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import fnmatch
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import zlib
from dataclasses import dataclass, field
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
TIMEOUT_SECONDS = 60
MANIFEST = "corpus-manifest.txt"
RECORD_INFO = "record-info.txt"

# ---------------------------------------------------------------------------------------------
# Cases
# ---------------------------------------------------------------------------------------------

CASE_DIR = "{case}"      # replaced by the case's output folder
CORPUS_DIR = "{corpus}"  # replaced by the recording's root folder


@dataclass
class Case:
    id: str
    argv: list[str]
    expect: int | None = 0  # expected exit status; None: not checked (edge inputs)
    provides: bool = False  # saves a table that other cases read: runs first
    needs: list[str] = field(default_factory=list)


def stable_pick(case_id: str, salt: str, n: int) -> int:
    """A choice among n that depends on the case id only, so adding cases moves no other case."""
    return zlib.crc32((salt + ":" + case_id).encode()) % n


def slug(text: str) -> str:
    out = []
    for ch in text.lower():
        out.append(ch if ch.isalnum() or ch in ".+" else "_")
    return "".join(out).strip("_")


class Builder:
    def __init__(self) -> None:
        self.cases: list[Case] = []
        self.ids: set[str] = set()

    def add(self, parts, argv, *, expect=0, chart=False, report=True, json_out=True, save=None,
            figure=None, provides=False, needs=()) -> Case:
        """One run. `chart`: the run draws a chart, so it gets --figure and --figure-data.
        `figure`: force "svg" or "png". `save`: extra --save-data options (a list) or None."""
        case_id = "-".join(slug(p) for p in parts if p)
        if case_id in self.ids:
            raise SystemExit(f"internal error: duplicate case id {case_id}")
        self.ids.add(case_id)
        args = list(argv)
        if report:
            ext = ("txt", "html", "md")[stable_pick(case_id, "report", 3)]
            args += ["--report", f"{CASE_DIR}/report.{ext}"]
        if json_out:
            args += ["--json", f"{CASE_DIR}/result.json"]
        if chart:
            kind = figure or ("png" if stable_pick(case_id, "png", 8) == 0 else "svg")
            args += ["--figure", f"{CASE_DIR}/figure.{kind}", "--figure-data", f"{CASE_DIR}/figure-data.txt"]
            if kind == "png" and figure is None and "--figure-size" not in args:
                # A sample of resolutions and sizes; the default 300 dpi stays the most common.
                args += (["--dpi", "96"], ["--figure-size", "5x4", "--dpi", "72"], [], [])[
                    stable_pick(case_id, "dpi", 4)]
        if save is not None:
            args += ["--save-data", f"{CASE_DIR}/saved.txt"] + list(save)
        case = Case(case_id, args, expect, provides, list(needs))
        self.cases.append(case)
        return case


# Data sets: the --data option with its reading options, the effect and variance columns, and the
# columns each structure, test and plot can use.
@dataclass
class DataSet:
    name: str
    read: list[str]
    e: str
    v: str
    order: list[str] = field(default_factory=list)
    groups: list[str] = field(default_factory=list)
    nested: list[list[str]] = field(default_factory=list)
    predictors: list[str] = field(default_factory=list)
    glm: list[tuple[list[str], list[str]]] = field(default_factory=list)  # (categorical, continuous)
    phylo: list[tuple[list[str], list[str]]] = field(default_factory=list)
    tree: str | None = None
    tips: str | None = None
    n: str | None = None  # a sample-size column
    scatter: list[tuple[str, str]] = field(default_factory=list)
    needs: list[str] = field(default_factory=list)
    big: bool = False  # thousands of rows: few charts, whose files run to megabytes

    def data(self) -> list[str]:
        return list(self.read)


HL = ["--headers", "--row-labels"]


def derived_path(case_id: str) -> str:
    return f"{CORPUS_DIR}/{case_id}/saved.txt"


# The effect-size runs whose saved tables are analysed: (case id, effect-sizes arguments).
MEANS_FICTIONAL = ["--control-mean", "ctrl_mean", "--treatment-mean", "trt_mean", "--control-sd", "ctrl_sd",
                   "--treatment-sd", "trt_sd", "--control-n", "ctrl_n", "--treatment-n", "trt_n"]
MEANS_NORMAND = ["--control-mean", "m2i", "--treatment-mean", "m1i", "--control-sd", "sd2i",
                 "--treatment-sd", "sd1i", "--control-n", "n2i", "--treatment-n", "n1i"]
MEANS_GRAZING = ["--control-mean", "Mean C", "--treatment-mean", "Mean T", "--control-sd", "SD C",
                 "--treatment-sd", "SD T", "--control-n", "N C", "--treatment-n", "N T"]
MEANS_CURTIS = ["--control-mean", "m2i", "--treatment-mean", "m1i", "--control-sd", "sd2i",
                "--treatment-sd", "sd1i", "--control-n", "n2i", "--treatment-n", "n1i"]
MEANS_CLI = ["--control-mean", "cm", "--treatment-mean", "tm", "--control-sd", "csd",
             "--treatment-sd", "tsd", "--control-n", "cn", "--treatment-n", "tn"]
TWO_BY_TWO_BCG = ["--treatment-response", "tpos", "--treatment-no-response", "tneg",
                  "--control-response", "cpos", "--control-no-response", "cneg"]

DERIVES = {
    "fictional-d": ["--data", "examples/fictional_trials.txt", *HL, "--measure", "hedges-d", *MEANS_FICTIONAL],
    "bcg-lnor": ["--data", "tests/data/bcg_trials.txt", *HL, "--measure", "ln-odds-ratio", *TWO_BY_TWO_BCG],
    "bcg-lnrr": ["--data", "tests/data/bcg_trials.txt", *HL, "--measure", "ln-relative-rate", *TWO_BY_TWO_BCG],
    "normand-d": ["--data", "tests/data/normand1999_stroke_care.txt", *HL, "--measure", "hedges-d", *MEANS_NORMAND],
    "grazing-lnrr": ["--data", "tests/data/grazing_studies.txt", *HL, "--measure", "ln-response-ratio",
                     *MEANS_GRAZING],
    "moura-z": ["--data", "tests/data/moura2021_assortative_mating.txt", *HL, "--measure", "fishers-z",
                "--correlation", "ri", "--sample-size", "ni"],
}


def derive_id(name: str) -> str:
    return "-".join(slug(p) for p in ("es", "derive", name))


def data_sets() -> dict[str, DataSet]:
    def derived(name, e, v, **kw):
        return DataSet(name, ["--data", derived_path(derive_id(name)), *HL], e, v, needs=[derive_id(name)], **kw)

    sets = [
        DataSet("studies", ["--data", "tests/data/cli_studies.txt", *HL], "e", "v", order=["year"],
                predictors=["year"], scatter=[("year", "e")]),
        DataSet("twelve", ["--data", "tests/data/cli_twelve_studies.txt", *HL], "e", "v", order=["v"],
                predictors=["v"], scatter=[("v", "e")]),
        DataSet("models", ["--data", "tests/data/cli_models.txt", *HL], "e", "v", order=["x"], groups=["g"],
                predictors=["x"], glm=[(["g"], ["x"]), (["g"], []), ([], ["x"])], scatter=[("x", "e")]),
        DataSet("groups", ["--data", "tests/data/cli_groups.txt", *HL], "e", "v", groups=["top", "sub"],
                nested=[["top", "sub"], ["top", "sub", "v"]]),
        DataSet("phylo", ["--data", "tests/data/cli_phylo.txt", *HL], "e", "v", predictors=["x"],
                glm=[(["g"], ["x"])], phylo=[(["g"], ["x"]), ([], ["x"]), ([], [])],
                tree="tests/data/cli_phylo.nwk", tips="species"),
        DataSet("pubbias", ["--data", "tests/data/cli_pub_bias.txt", *HL], "e", "v", order=["n"], predictors=["n"],
                n="n", scatter=[("n", "e")]),
        DataSet("curtis", ["--data", "tests/data/curtis1998_co2.txt", "--headers"], "yi", "vi", order=["id"],
                groups=["fungrp", "method"], nested=[["fungrp", "method"], ["method", "fungrp"]],
                predictors=["n1i"], glm=[(["method"], ["n1i"]), (["fungrp", "method"], [])], n="n1i",
                scatter=[("n1i", "yi")]),
        derived("bcg-lnor", "ln Odds Ratio", "Var(ln Odds Ratio)", order=["year"], groups=["alloc"],
                predictors=["ablat", "year"], glm=[(["alloc"], ["ablat"]), ([], ["ablat", "year"])],
                scatter=[("ablat", "ln Odds Ratio")]),
        derived("bcg-lnrr", "ln Relative Rate", "Var(ln Relative Rate)", order=["ablat"], groups=["alloc"],
                predictors=["ablat"], glm=[(["alloc"], ["ablat"])]),
        derived("normand-d", "Hedges' d", "Var(Hedges' d)", order=["n1i"], predictors=["n1i"], n="n1i",
                scatter=[("n1i", "Hedges' d")]),
        derived("grazing-lnrr", "ln Response Ratio", "Var(ln Response Ratio)", order=["Year"], groups=["Habitat"],
                predictors=["Year"], glm=[(["Habitat"], ["Year"])], n="N T"),
        derived("moura-z", "Fisher's Z-transform", "Var(Fisher's Z-transform)", order=["year"],
                groups=["field_collection"], predictors=["year"], glm=[(["field_collection"], ["year"])],
                phylo=[(["field_collection"], ["year"]), ([], [])], tree="tests/data/moura2021_tree.nwk",
                tips="species", n="ni", scatter=[("year", "Fisher's Z-transform")], big=True),
        derived("fictional-d", "Hedges' d", "Var(Hedges' d)", order=["year"], predictors=["year"], n="trt_n",
                scatter=[("trt_n", "Hedges' d")]),
    ]
    return {s.name: s for s in sets}


@dataclass
class Structure:
    name: str
    random: bool = True
    tau2: bool = True
    bootstrap: bool = True
    randomize: bool = False
    graph: bool = True
    forest: bool = True  # its chart is a forest plot (the journal layout applies)
    failsafe: bool = False


STRUCTURES = {
    s.name: s
    for s in [
        Structure("basic", failsafe=True),
        Structure("jackknife"),
        Structure("cumulative"),
        Structure("grouped", randomize=True),
        Structure("nested", random=False, tau2=False, randomize=True),
        Structure("regression", randomize=True, forest=False),
        Structure("glm", randomize=True, graph=False, forest=False),
        Structure("phylogenetic", tau2=False, bootstrap=False, randomize=True, graph=False, forest=False),
    ]
}

TAU2_METHODS = ["dl", "he", "hs", "sj", "ml", "reml", "eb", "pm"]


def structure_variants(structure: str, ds: DataSet) -> list[tuple[str, list[str]]]:
    """The structure's own options that this data set can fill: (id part, arguments)."""
    if structure in ("basic", "jackknife"):
        return [("", [])]
    if structure == "cumulative":
        return [(f"by-{c}", ["--order", c]) for c in ds.order]
    if structure == "grouped":
        return [(f"by-{c}", ["--groups", c]) for c in ds.groups]
    if structure == "nested":
        out = []
        for levels in ds.nested:
            args = []
            for c in levels:
                args += ["--nested", c]
            out.append(("by-" + "+".join(levels), args))
        return out
    if structure == "regression":
        return [(f"on-{c}", ["--predictor", c]) for c in ds.predictors]
    if structure in ("glm", "phylogenetic"):
        out = []
        for cats, conts in (ds.glm if structure == "glm" else ds.phylo):
            args = []
            for c in cats:
                args += ["--categorical", c]
            for c in conts:
                args += ["--continuous", c]
            if structure == "phylogenetic":
                args += ["--tree", ds.tree, "--tips", ds.tips]
            name = "+".join([f"cat_{c}" for c in cats] + [f"cont_{c}" for c in conts]) or "intercept"
            out.append((name, args))
        return out
    raise AssertionError(structure)


def analyze_argv(ds: DataSet, structure: str, variant: list[str], extra: list[str]) -> list[str]:
    return ["analyze", *ds.data(), "--structure", structure, "--effect", ds.e, "--variance", ds.v, *variant, *extra]


def tau2_models(st: Structure):
    yield "fixed", []
    if not st.random:
        return
    yield "random", ["--random"]
    if not st.tau2:
        return
    for method in TAU2_METHODS:
        for kh in (False, True):
            for pi in (False, True):
                name = "random-" + method + ("-kh" if kh else "") + ("-pi" if pi else "")
                yield name, ["--random", "--tau2-method", method] + (["--knapp-hartung"] if kh else []) + (
                    ["--prediction-interval"] if pi else [])


# Which data sets each structure is crossed with: every model and estimator (TAU2_MATRIX), and
# every setting (OPTION_MATRIX).
TAU2_MATRIX = {
    "basic": ["twelve", "curtis", "bcg-lnor", "normand-d"],
    "jackknife": ["twelve", "bcg-lnor"],
    "cumulative": ["curtis", "fictional-d"],
    "grouped": ["groups", "curtis", "grazing-lnrr"],
    "regression": ["models", "bcg-lnor", "curtis"],
    "glm": ["models", "curtis", "bcg-lnor"],
}
OPTION_MATRIX = {
    "basic": ["studies", "twelve", "curtis", "bcg-lnor", "bcg-lnrr", "normand-d", "grazing-lnrr", "moura-z",
              "fictional-d"],
    "jackknife": ["studies", "twelve", "bcg-lnor", "normand-d", "fictional-d"],
    "cumulative": ["studies", "twelve", "curtis", "bcg-lnor", "fictional-d", "grazing-lnrr"],
    "grouped": ["models", "groups", "curtis", "bcg-lnor", "grazing-lnrr", "moura-z"],
    "nested": ["groups", "curtis"],
    "regression": ["models", "bcg-lnor", "curtis", "fictional-d", "grazing-lnrr", "moura-z", "pubbias"],
    "glm": ["models", "curtis", "bcg-lnor", "grazing-lnrr", "moura-z"],
    "phylogenetic": ["phylo", "moura-z"],
}

# Settings and options crossed with each structure; the key says which structures take them.
OPTION_SETS = [
    ("plain", [], None),
    ("ci_t", ["--ci", "t"], None),
    ("alpha0.1", ["--alpha", "0.1"], None),
    ("alpha0.01", ["--alpha", "0.01"], None),
    ("dec0", ["--decimals", "0"], None),
    ("dec2", ["--decimals", "2"], None),
    ("dec9", ["--decimals", "9"], None),
    ("log", ["--log"], None),
    ("log-ci_t", ["--log", "--ci", "t"], None),
    ("boot199", ["--bootstrap", "199", "--seed", "11"], "bootstrap"),
    ("boot99-ci_t-alpha0.1", ["--bootstrap", "99", "--seed", "12", "--ci", "t", "--alpha", "0.1"], "bootstrap"),
    ("rand199", ["--randomize", "199", "--seed", "13"], "randomize"),
    ("rand99-boot99", ["--randomize", "99", "--bootstrap", "99", "--seed", "14"], "randomize+bootstrap"),
    ("randphylo250", ["--randomize-phylogeny", "250", "--randomize", "99", "--seed", "15"], "phylogenetic"),
    ("journal", ["--forest-layout", "journal"], "forest"),
    ("journal-dec2-ci_t", ["--forest-layout", "journal", "--decimals", "2", "--ci", "t"], "forest"),
    ("standard-layout", ["--forest-layout", "standard"], "forest"),
    ("xlim", ["--x-limits", "-1,2"], "graph"),
    ("journal-xlim", ["--forest-layout", "journal", "--x-limits", "-0.5,1.5"], "forest"),
    ("figsize", ["--figure-size", "6.5x5"], "graph"),
]


def option_applies(st: Structure, need: str | None) -> bool:
    if need is None:
        return True
    return {
        "bootstrap": st.bootstrap,
        "randomize": st.randomize,
        "randomize+bootstrap": st.randomize and st.bootstrap,
        "phylogenetic": st.name == "phylogenetic",
        "forest": st.forest,
        "graph": st.graph,
    }[need]


def add_derives(b: Builder) -> None:
    for name, argv in DERIVES.items():
        b.add(["es", "derive", name], ["effect-sizes", *argv], save=["--save-decimals", "10"], provides=True)


def add_effect_sizes(b: Builder) -> None:
    # (data id, reading options, measure, role options, polarity columns)
    means = [
        ("fictional", ["--data", "examples/fictional_trials.txt", *HL], MEANS_FICTIONAL, []),
        ("normand", ["--data", "tests/data/normand1999_stroke_care.txt", *HL], MEANS_NORMAND, []),
        ("grazing", ["--data", "tests/data/grazing_studies.txt", *HL], MEANS_GRAZING, []),
        ("curtis", ["--data", "tests/data/curtis1998_co2.txt", "--headers"], MEANS_CURTIS, ["yi"]),
        ("climeans", ["--data", "tests/data/cli_means.txt", *HL], MEANS_CLI, []),
    ]
    runs = []
    for data_id, read, roles, polarity in means:
        for measure in ("hedges-d", "ln-response-ratio"):
            runs.append((data_id, read, measure, roles, [None, *polarity], []))
    # The 2x2 measures: on the trials, and on the saved log odds ratios (negative numbers) as the
    # polarity column.
    for measure in ("ln-odds-ratio", "rate-difference", "ln-relative-rate"):
        runs.append(("bcg", ["--data", "tests/data/bcg_trials.txt", *HL], measure, TWO_BY_TWO_BCG, [None], []))
        runs.append(("bcg_lnor", ["--data", derived_path(derive_id("bcg-lnor")), *HL], measure, TWO_BY_TWO_BCG,
                     [None, "ln Odds Ratio"], [derive_id("bcg-lnor")]))
    moura = ["--data", "tests/data/moura2021_assortative_mating.txt", *HL]
    runs.append(("moura", moura, "fishers-z", ["--correlation", "ri", "--sample-size", "ni"], [None, "ri"], []))
    runs.append(("moura", moura, "logit", ["--probability", "ri", "--sample-size", "ni"], [None, "ri"], []))
    runs.append(("spreadsheet1252", ["--data", "tests/data/import_spreadsheet_1252.csv", "--delimiter", "comma", *HL],
                 "fishers-z", ["--correlation", "r", "--sample-size", "n"], [None], []))
    decimals = [("", []), ("dec2", ["--decimals", "2"]), ("dec7", ["--decimals", "7"])]
    saves = [[], ["--save-decimals", "2", "--separator", "comma"], ["--save-decimals", "10", "--separator", "space"]]
    for data_id, read, measure, roles, polarities, needs in runs:
        for pol in polarities:
            for (dec_name, dec), save in zip(decimals, saves):
                parts = ["es", measure, data_id, f"pol_{pol}" if pol else "", dec_name]
                argv = ["effect-sizes", *read, "--measure", measure, *roles, *(["--polarity", pol] if pol else []),
                        *dec]
                b.add(parts, argv, save=save, needs=needs)


def add_analyze(b: Builder, sets: dict[str, DataSet]) -> None:
    # Every model and estimator, with and without the chart.
    for structure, names in TAU2_MATRIX.items():
        st = STRUCTURES[structure]
        for name in names:
            ds = sets[name]
            vname, variant = structure_variants(structure, ds)[0]
            for model, model_args in tau2_models(st):
                for graph in ([False, True] if st.graph else [False]):
                    parts = ["analyze", structure, name, vname, model, "graph" if graph else ""]
                    b.add(parts, analyze_argv(ds, structure, variant, model_args + (["--graph"] if graph else [])),
                          chart=graph, needs=ds.needs)
    # Every setting on every variant of a wider choice of data sets, fixed and random.
    for structure, names in OPTION_MATRIX.items():
        st = STRUCTURES[structure]
        models = [("fixed", [])] + ([("random", ["--random"])] if st.random else [])
        for name in names:
            ds = sets[name]
            for vname, variant in structure_variants(structure, ds):
                for model, model_args in models:
                    for opt_name, opt_args, need in OPTION_SETS:
                        if not option_applies(st, need) or (ds.big and need in ("forest", "graph")):
                            continue
                        parts = ["analyze", structure, name, vname, model, opt_name]
                        case_id = "-".join(slug(p) for p in parts if p)
                        chart = st.graph and not ds.big and (
                            need in ("forest", "graph") or stable_pick(case_id, "graph", 2) == 0)
                        b.add(parts, analyze_argv(ds, structure, variant, model_args + opt_args), chart=chart,
                              needs=ds.needs)
    # The fail-safe numbers (basic only).
    failsafes = [
        ("dovrin0.05", ["--dovrin", "0.05"]),
        ("dovrin1.0", ["--dovrin", "1.0"]),
        ("rosenthal0.05", ["--rosenthal", "0.05"]),
        ("rosenthal0.001", ["--rosenthal", "0.001"]),
        ("orwin0.2", ["--orwin", "0.2"]),
        ("orwin-0.2", ["--orwin", "-0.2"]),
        ("all", ["--dovrin", "0.01", "--rosenthal", "0.1", "--orwin", "0.5"]),
    ]
    for name in ["studies", "twelve", "curtis", "bcg-lnor", "normand-d", "fictional-d"]:
        ds = sets[name]
        for model, model_args in [("fixed", []), ("random", ["--random"])]:
            for fs_name, fs_args in failsafes:
                b.add(["analyze", "basic", name, model, "failsafe", fs_name],
                      analyze_argv(ds, "basic", [], model_args + fs_args), needs=ds.needs)
    add_data_problems(b, sets)


def add_multilevel(b: Builder, sets: dict[str, DataSet]) -> None:
    """The multilevel model: its kinds of term, the sampling correlation, moderators, the choices of
    method and tests, the BLUP table, the chart, and its data problems and usage errors."""
    phylo, curtis, moura = sets["phylo"], sets["curtis"], sets["moura-z"]

    def ml(ds, extra):
        return analyze_argv(ds, "multilevel", [], extra)

    tree = ["--tree", phylo.tree]
    runs = [
        ("phylo", "term+observation", phylo, ["--term", "g", "--observation-term"], False),
        ("phylo", "phylo_first+term+observation+blups", phylo,
         ["--phylo-term", "species", "--term", "g", "--observation-term", *tree, "--blups", f"{CASE_DIR}/blups.tsv"],
         False),
        ("phylo", "species_and_phylogeny", phylo, ["--term", "species", "--phylo-term", "species", *tree], False),
        ("phylo", "cluster_rho+ml+t", phylo,
         ["--term", "g", "--cluster", "g", "--rho", "0.5", "--method", "ml", "--t-tests", "--prediction-interval"],
         False),
        ("phylo", "moderator+prediction+graph", phylo,
         ["--term", "species", "--continuous", "x", "--prediction-interval", "--graph"], True),
        ("curtis", "paper+observation+method", curtis,
         ["--term", "paper", "--observation-term", "--categorical", "method", "--prediction-interval"], False),
        ("curtis", "paper+observation+t", curtis,
         ["--term", "paper", "--observation-term", "--continuous", "n1i", "--t-tests"], False),
        ("moura-z", "species_phylogeny_observation", moura,
         ["--term", "species", "--phylo-term", "species", "--tree", moura.tree, "--observation-term"], False),
    ]
    for name, variant, ds, args, chart in runs:
        b.add(["analyze", "multilevel", name, variant], ml(ds, args), chart=chart, needs=ds.needs)
    # Data problems: a term of one level, one with a level per row beside the observation term, a
    # sampling correlation too negative for the clusters, a singular design.
    problems = [
        ("term_one_level", phylo, ["--term", "g", "--exclude-value", "g=b"]),
        ("term_levels_as_rows", phylo, ["--term", "x", "--observation-term"]),
        ("rho_not_positive_definite", phylo, ["--term", "species", "--cluster", "g", "--rho", "-0.9"]),
        ("singular_design", phylo, ["--term", "species", "--continuous", "x", "--continuous", "x"]),
    ]
    for name, ds, args in problems:
        b.add(["analyze", "multilevel", "problem", name], ml(ds, args), needs=ds.needs)
    usage = [
        ("no_term", ml(phylo, [])),
        ("rho_without_cluster", ml(phylo, ["--term", "g", "--rho", "0.5"])),
        ("rho_out_of_range", ml(phylo, ["--term", "g", "--cluster", "g", "--rho", "0.995"])),
        ("phylo_term_without_tree", ml(phylo, ["--phylo-term", "species"])),
        ("tree_without_phylo_term", ml(phylo, ["--term", "g", *tree])),
        ("two_phylo_terms", ml(phylo, ["--phylo-term", "species", "--phylo-term", "g", *tree])),
        ("unknown_method", ml(phylo, ["--term", "g", "--method", "bayes"])),
        ("random_on_multilevel", ml(phylo, ["--term", "g", "--random"])),
        ("blups_on_basic", analyze_argv(phylo, "basic", [], ["--blups", f"{CASE_DIR}/blups.tsv"])),
    ]
    for name, argv in usage:
        b.add(["error", "analyze-multilevel", name], argv, expect=2, report=False, json_out=False)


def add_data_problems(b: Builder, sets: dict[str, DataSet]) -> None:
    studies, groups, phylo = sets["studies"], sets["groups"], sets["phylo"]
    models, grazing, bcg = sets["models"], sets["grazing-lnrr"], sets["bcg-lnor"]
    one_left = ["--exclude-row", "A<b>", "--exclude-row", "B"]
    for structure in ("basic", "jackknife", "cumulative", "regression"):
        st = STRUCTURES[structure]
        vname, variant = structure_variants(structure, studies)[0]
        for model, model_args in [("fixed", []), ("random", ["--random"])]:
            b.add(["analyze", structure, "studies", "problem-one_study", model],
                  analyze_argv(studies, structure, variant, model_args + one_left + ["--graph"]), chart=st.graph)
    for model, model_args in [("fixed", []), ("random", ["--random", "--tau2-method", "reml"])]:
        b.add(["analyze", "basic", "studies", "problem-exclude_value_year", model],
              analyze_argv(studies, "basic", [], model_args + ["--exclude-value", "year=2003"]))
        b.add(["analyze", "basic", "studies", "problem-exclude_row_and_value", model],
              analyze_argv(studies, "basic", [], model_args + ["--exclude-row", "B", "--exclude-value", "year=2003",
                                                               "--graph"]), chart=True)
        # A group left with one study, and a group column with an empty cell.
        b.add(["analyze", "grouped", "groups", "problem-group_of_one", model],
              analyze_argv(groups, "grouped", ["--groups", "sub"], model_args + ["--exclude-row", "s9", "--graph"]),
              chart=True)
        b.add(["analyze", "grouped", "grazing-lnrr", "problem-exclude_blank_habitat", model],
              analyze_argv(grazing, "grouped", ["--groups", "Habitat"], model_args + ["--exclude-value",
                                                                                       "Habitat=[blanks]"]),
              needs=grazing.needs)
        b.add(["analyze", "grouped", "bcg-lnor", "problem-exclude_alloc_random", model],
              analyze_argv(bcg, "grouped", ["--groups", "alloc"], model_args + ["--exclude-value", "alloc=random"]),
              needs=bcg.needs)
        b.add(["analyze", "glm", "models", "problem-two_studies", model],
              analyze_argv(models, "glm", ["--categorical", "g", "--continuous", "x"],
                           model_args + ["--exclude-row", "s1", "--exclude-row", "s4"]))
        b.add(["analyze", "regression", "models", "problem-two_studies", model],
              analyze_argv(models, "regression", ["--predictor", "x"],
                           model_args + ["--exclude-row", "s1", "--exclude-row", "s4"]))
        b.add(["analyze", "phylogenetic", "phylo", "problem-few_tips", model],
              analyze_argv(phylo, "phylogenetic", ["--tree", phylo.tree, "--tips", phylo.tips, "--continuous", "x"],
                           model_args[:1] + ["--exclude-row", "s1", "--exclude-row", "s2", "--exclude-row", "s3",
                                             "--exclude-row", "s4"]))
    for fixed_only in ("top", "sub"):
        b.add(["analyze", "nested", "groups", f"problem-exclude_{fixed_only}"],
              analyze_argv(groups, "nested", ["--nested", "top", "--nested", "sub"],
                           ["--exclude-value", f"{fixed_only}=A" if fixed_only == "top" else "sub=B3", "--graph"]),
              chart=True)
    b.add(["analyze", "nested", "curtis", "problem-papers_of_one_study"],
          analyze_argv(sets["curtis"], "nested", ["--nested", "fungrp", "--nested", "method", "--nested", "paper"],
                       ["--graph"]), chart=True)
    # A run that keeps the table: --save-data after an analysis, with each separator.
    for sep, dec in [("tab", "4"), ("comma", "0"), ("space", "10")]:
        b.add(["analyze", "basic", "studies", "save", sep, f"savedec{dec}"],
              analyze_argv(studies, "basic", [], ["--exclude-row", "B"]),
              save=["--separator", sep, "--save-decimals", dec])
    # Standard output as the report target.
    b.add(["analyze", "basic", "twelve", "report_stdout"],
          analyze_argv(sets["twelve"], "basic", [], ["--random", "--report", "-"]), report=False)
    # Tables read with other delimiters and header choices.
    for name, read in [
        ("commas_bom_crlf", ["--data", "tests/data/import_commas_bom_crlf.csv", "--delimiter", "comma", *HL]),
        ("commas_bom_crlf-noheaders", ["--data", "tests/data/import_commas_bom_crlf.csv", "--delimiter", "comma"]),
        ("commas_bom_crlf-consecutive", ["--data", "tests/data/import_commas_bom_crlf.csv", "--delimiter", ",",
                                         "--consecutive", *HL]),
    ]:
        b.add(["analyze", "basic", name], ["analyze", *read, "--structure", "basic", "--effect", "@3" if "noheaders"
                                           in name else "mean", "--variance", "@3" if "noheaders" in name else "n",
                                           "--graph"], chart=True, save=[])
    b.add(["analyze", "basic", "spreadsheet1252"],
          ["analyze", "--data", "tests/data/import_spreadsheet_1252.csv", "--delimiter", "comma", *HL,
           "--structure", "basic", "--effect", "r", "--variance", "n", "--graph"], chart=True)
    # A chart asked of a structure that draws none.
    b.add(["analyze", "glm", "models", "no_chart_figure"],
          analyze_argv(models, "glm", ["--categorical", "g"], ["--figure", f"{CASE_DIR}/figure.svg",
                                                                "--figure-data", f"{CASE_DIR}/figure-data.txt"]))


PUBBIAS_SETS = ["pubbias", "twelve", "curtis", "bcg-lnor", "normand-d", "fictional-d", "moura-z", "grazing-lnrr"]


def pubbias_argv(ds: DataSet, test: str, extra: list[str]) -> list[str]:
    return ["pubbias", *ds.data(), "--test", test, "--effect", ds.e, "--variance", ds.v, *extra]


def add_pubbias(b: Builder, sets: dict[str, DataSet]) -> None:
    overlays = [("", []), ("pseudo_ci", ["--pseudo-ci"]), ("contour", ["--contour"]), ("power", ["--power"]),
                ("all_overlays", ["--pseudo-ci", "--contour", "--power"])]
    axes = [None, "variance", "inverse-variance", "standard-error", "precision"]
    for name in PUBBIAS_SETS:
        ds = sets[name]
        for axis in axes:
            for ov_name, ov in (overlays[::len(overlays) - 1] if ds.big else overlays):
                b.add(["pubbias", "funnel", name, f"axis_{axis}" if axis else "axis_default", ov_name],
                      pubbias_argv(ds, "funnel", (["--funnel-axis", axis] if axis else []) + ov), chart=True,
                      needs=ds.needs)
        if ds.n:
            for dec in ([], ["--decimals", "2"]):
                b.add(["pubbias", "funnel", name, "axis_sample-size", "dec2" if dec else ""],
                      pubbias_argv(ds, "funnel", ["--funnel-axis", "sample-size", "--sample-size", ds.n] + dec),
                      chart=True, needs=ds.needs)
        settings = [("", []), ("ci_t", ["--ci", "t"]), ("alpha0.1-dec6", ["--alpha", "0.1", "--decimals", "6"])]
        for model, model_args in [("fixed", []), ("random", ["--random"])]:
            for graph in (False, True):
                for set_name, set_args in settings[:1] if graph and ds.big else settings:
                    b.add(["pubbias", "egger", name, model, "graph" if graph else "", set_name],
                          pubbias_argv(ds, "egger", model_args + (["--graph"] if graph else []) + set_args),
                          chart=graph, needs=ds.needs)
            for estimator in (None, "R0", "L0", "Q0"):
                for log in (False, True):
                    for graph in (False, True) if not ds.big or (estimator, log) == (None, False) else (False,):
                        extra = model_args + (["--estimator", estimator] if estimator else []) + (
                            ["--log"] if log else []) + (["--graph"] if graph else [])
                        b.add(["pubbias", "trim-fill", name, model, estimator or "default_estimator",
                               "log" if log else "", "graph" if graph else ""],
                              pubbias_argv(ds, "trim-fill", extra), chart=graph, needs=ds.needs)
        for method in (None, "tau", "rho"):
            for iterations in (None, "99", "199"):
                for by_n in ([False, True] if ds.n else [False]):
                    extra = (["--method", method] if method else []) + (
                        ["--randomize", iterations] if iterations else []) + (
                        ["--sample-size", ds.n] if by_n else []) + ["--seed", "21"]
                    b.add(["pubbias", "rank-correlation", name, method or "default_method",
                           f"rand{iterations}" if iterations else "rand_default", "by_n" if by_n else ""],
                          pubbias_argv(ds, "rank-correlation", extra), needs=ds.needs)
    ds = sets["pubbias"]
    b.add(["pubbias", "trim-fill", "pubbias", "report_stdout"],
          pubbias_argv(ds, "trim-fill", ["--estimator", "R0", "--report", "-"]), report=False)
    b.add(["pubbias", "rank-correlation", "pubbias", "other_seed"],
          pubbias_argv(ds, "rank-correlation", ["--seed", "22"]))
    b.add(["pubbias", "egger", "pubbias", "problem-one_study"],
          pubbias_argv(ds, "egger", ["--exclude-row", "T1", "--exclude-row", "T2", "--exclude-row", "T3",
                                     "--exclude-row", "T4", "--exclude-row", "T5"]))
    b.add(["pubbias", "trim-fill", "pubbias", "problem-two_studies"],
          pubbias_argv(ds, "trim-fill", ["--exclude-row", "T1", "--exclude-row", "T2", "--exclude-row", "T3",
                                         "--exclude-row", "T4", "--graph"]), chart=True)


DRAW_SETS = ["pubbias", "twelve", "studies", "curtis", "bcg-lnor", "normand-d", "fictional-d", "grazing-lnrr",
             "models"]


def add_draw(b: Builder, sets: dict[str, DataSet]) -> None:
    for name in DRAW_SETS + ["moura-z"]:
        ds = sets[name]
        read = ds.data()
        for x, y in ds.scatter:
            for dec in ([], ["--decimals", "2"]):
                b.add(["draw", "scatter", name, f"{x}_vs_{y}", "dec2" if dec else ""],
                      ["draw", *read, "--plot", "scatter", "--x", x, "--y", y, *dec], chart=True, needs=ds.needs)
        weightings = [("none", None, []), ("none_explicit", None, ["--weighting", "none"]),
                      ("inverse-variance", ds.v, ["--weighting", "inverse-variance", "--weight", ds.v])]
        if ds.n:
            weightings.append(("sample-size", ds.n, ["--weighting", "sample-size", "--weight", ds.n]))
        for w_name, _, w_args in weightings:
            for bins in (None, "1", "4", "25", "1000"):
                b.add(["draw", "histogram", name, w_name, f"bins{bins}" if bins else "bins_default"],
                      ["draw", *read, "--plot", "histogram", "--effect", ds.e, *w_args,
                       *(["--bins", bins] if bins else [])], chart=True, needs=ds.needs)
        for log in (False, True):
            for alpha in ([], ["--alpha", "0.1"]):
                b.add(["draw", "radial", name, "log" if log else "", "alpha0.1" if alpha else ""],
                      ["draw", *read, "--plot", "radial", "--effect", ds.e, "--variance", ds.v,
                       *(["--log"] if log else []), *alpha], chart=True, needs=ds.needs)
        for alpha in ([], ["--alpha", "0.1"]):
            b.add(["draw", "normal-quantile", name, "alpha0.1" if alpha else ""],
                  ["draw", *read, "--plot", "normal-quantile", "--effect", ds.e, "--variance", ds.v, *alpha],
                  chart=True, needs=ds.needs)
        if name == "moura-z":
            b.add(["draw", "forest", name], ["draw", *read, "--plot", "forest", "--effect", ds.e, "--variance", ds.v],
                  chart=True, figure="svg", needs=ds.needs)
            continue
        for layout in (None, "standard", "journal"):
            for limits in (None, "-1,2", "-3,0.5"):
                for extra_name, extra in [("", []), ("dec2-alpha0.1", ["--decimals", "2", "--alpha", "0.1"]),
                                          ("ci_t", ["--ci", "t"])]:
                    b.add(["draw", "forest", name, layout or "default_layout",
                           f"xlim{limits}" if limits else "", extra_name],
                          ["draw", *read, "--plot", "forest", "--effect", ds.e, "--variance", ds.v,
                           *(["--forest-layout", layout] if layout else []),
                           *(["--x-limits", limits] if limits else []), *extra], chart=True, needs=ds.needs)
    # The import fixtures.
    commas = ["--data", "tests/data/import_commas_bom_crlf.csv", "--delimiter", "comma", *HL]
    b.add(["draw", "scatter", "commas_bom_crlf"], ["draw", *commas, "--plot", "scatter", "--x", "n", "--y", "mean"],
          chart=True)
    b.add(["draw", "histogram", "commas_bom_crlf"], ["draw", *commas, "--plot", "histogram", "--effect", "mean"],
          chart=True, save=["--separator", "comma"])
    sheet = ["--data", "tests/data/import_spreadsheet_1252.csv", "--delimiter", "comma", *HL]
    b.add(["draw", "forest", "spreadsheet1252", "journal"],
          ["draw", *sheet, "--plot", "forest", "--effect", "r", "--variance", "n", "--forest-layout", "journal"],
          chart=True)
    b.add(["draw", "scatter", "spreadsheet1252"], ["draw", *sheet, "--plot", "scatter", "--x", "n", "--y", "r"],
          chart=True, figure="png")
    # No usable row: one line on standard error and no figure.
    keep_t7 = []
    for label in ("T1", "T2", "T3", "T4", "T5", "T6"):
        keep_t7 += ["--exclude-row", label]
    ds = sets["pubbias"]
    for plot, cols in [("scatter", ["--x", "n", "--y", "e"]), ("histogram", ["--effect", "e"]),
                       ("forest", ["--effect", "e", "--variance", "v"]),
                       ("normal-quantile", ["--effect", "e", "--variance", "v"]),
                       ("radial", ["--effect", "e", "--variance", "v", "--log"])]:
        b.add(["draw", plot, "pubbias", "problem-no_usable_row"], ["draw", *ds.data(), "--plot", plot, *cols,
                                                                   *keep_t7], chart=True)
    b.add(["draw", "forest", "pubbias", "report_stdout"],
          ["draw", *ds.data(), "--plot", "forest", "--effect", "e", "--variance", "v", "--report", "-"], report=False)


# The calculator's conversions in catalogue order with their input kinds:
# ZP number >= 0, POS > 0, ANY any number, P01 0..1, R11 -1..1, RO any number but |r| < 1 (the
# correlation's domain), I2 integer >= 2, I1 integer >= 1.
CONVERSIONS = [
    ("Variance → Standard Deviation", "ZP"),
    ("Standard Error → Standard Deviation", "ZP I2"),
    ("Z-score (Standard Normal Deviate)", "POS ANY ANY"),
    ("Z-score → Correlation", "ANY I2"),
    ("Z-score → One-tailed Probability", "ANY"),
    ("Z-score → Two-tailed Probability", "ANY"),
    ("One-tailed Probability → Z-score", "P01"),
    ("Two-tailed Probability → Z-score", "P01"),
    ("χ2 → Correlation (Equal Expectation)", "ZP I2"),
    ("χ2 → Correlation (Unequal Expectation)", "ZP I2 POS"),
    ("χ2 → Probability", "ZP I1"),
    ("F Statistic → Correlation", "ZP I1"),
    ("F Statistic → Probability", "ZP I1 I1"),
    ("t-Statistic → Correlation", "ANY I1"),
    ("t-Statistic → One-tailed Probability", "ANY I1"),
    ("t-Statistic → Two-tailed Probability", "ANY I1"),
    ("Z-transform → Correlation", "ANY"),
    ("Correlation → Z-transform", "RO"),
    ("Hedges' g → Correlation", "ANY I1 I2 I2"),
    ("Correlation → Hedges' g", "RO I1 I2 I2"),
    ("Hedges' g → Hedges' d", "ANY I2 I2"),
    ("t-Statistic → Hedges' g", "ANY I2 I2"),
    ("Hedges' g → Cohen's d", "ANY I1 I2 I2"),
    ("t-Statistic → Cohen's d", "ANY I1 I2 I2"),
    ("Correlation → Cohen's d", "RO"),
    ("F Statistic → Cohen's d", "ZP I1 I2 I2"),
    ("Cohen's d → Correlation", "ANY I2 I2"),
    ("Cohen's d → Hedges' g", "ANY I1 I2 I2"),
]
# Valid inputs by kind, the n-th field of a kind taking the n-th value: an ordinary set (expected
# to succeed), and edge sets (bounds, huge and tiny numbers, signs and exponents) whose exit status
# is not checked.
CALC_VALUES = {
    "ordinary": {"ZP": ["2.5"], "POS": ["1.5"], "ANY": ["-0.8", "2.1"], "P01": ["0.05"], "R11": ["0.3"],
                 "RO": ["0.3"], "I2": ["20", "17"], "I1": ["10", "24"]},
    "bounds": {"ZP": ["0"], "POS": ["4e-1"], "ANY": ["+3", "-2E-2"], "P01": ["1"], "R11": ["-1"], "RO": ["-0.95"],
               "I2": ["2", "3"], "I1": ["1", "2"]},
    "huge": {"ZP": ["1e300"], "POS": ["1e-300"], "ANY": ["123456.789", "-9e15"], "P01": ["0.5"],
             "R11": ["0.999999"], "RO": ["0.999999"], "I2": ["1000000000000", "7"], "I1": ["20000000000", "3"]},
}


def calc_inputs(kinds: list[str], values: dict[str, list[str]]) -> list[str]:
    seen: dict[str, int] = {}
    out = []
    for kind in kinds:
        n = seen.get(kind, 0)
        seen[kind] = n + 1
        out.append(values[kind][n % len(values[kind])])
    return out
# Refused inputs by kind.
CALC_INVALID = {
    "ZP": ["-1"], "POS": ["0"], "ANY": ["abc"], "P01": ["1.5"], "R11": ["-1.01"], "RO": ["1"],
    "I2": ["1", "2.5"], "I1": ["0"],
}


def add_calc(b: Builder) -> None:
    for number, (name, kinds_text) in enumerate(CONVERSIONS, start=1):
        kinds = kinds_text.split()
        for set_name, values in CALC_VALUES.items():
            inputs = calc_inputs(kinds, values)
            b.add(["calc", f"c{number:02d}", set_name], ["calc", "--conversion", str(number), *inputs],
                  expect=0 if set_name == "ordinary" else None)
        ordinary = calc_inputs(kinds, CALC_VALUES["ordinary"])
        b.add(["calc", f"c{number:02d}", "by_name"], ["calc", "--conversion", name, *ordinary])
        for dec in ("0", "15"):
            b.add(["calc", f"c{number:02d}", f"dec{dec}"], ["calc", "--conversion", str(number), *ordinary,
                                                           "--decimals", dec])
        for i, kind in enumerate(kinds):
            for bad in CALC_INVALID[kind] + (["1,5"] if i == 0 else []):
                inputs = list(ordinary)
                inputs[i] = bad
                b.add(["calc", f"c{number:02d}", f"invalid{i + 1}", bad],
                      ["calc", "--conversion", str(number), *inputs], expect=2)
        b.add(["calc", f"c{number:02d}", "too_many_values"], ["calc", "--conversion", str(number), *ordinary, "1"],
              expect=2)
        if len(kinds) > 1:
            b.add(["calc", f"c{number:02d}", "too_few_values"], ["calc", "--conversion", str(number), *ordinary[:-1]],
                  expect=None)
    b.add(["calc", "unknown_name"], ["calc", "--conversion", "Square Root", "4"], expect=2)
    b.add(["calc", "number0"], ["calc", "--conversion", "0", "4"], expect=2)
    b.add(["calc", "number29"], ["calc", "--conversion", "29", "4"], expect=2)
    b.add(["calc", "dec16"], ["calc", "--conversion", "1", "4", "--decimals", "16"], expect=2)
    b.add(["calc", "json_stdout"], ["calc", "--conversion", "3", "2", "-1", "-4", "--json", "-"], json_out=False)
    b.add(["calc", "json_stdout_invalid"], ["calc", "--conversion", "1", "-4", "--json", "-"], json_out=False,
          expect=2)
    b.add(["calc", "report_stdout"], ["calc", "--conversion", "6", "1.96", "--report", "-"], report=False)


def add_errors(b: Builder, sets: dict[str, DataSet]) -> None:
    studies, models, groups = sets["studies"], sets["models"], sets["groups"]
    phylo, curtis, pb = sets["phylo"], sets["curtis"], sets["pubbias"]

    def an(ds, structure, extra):
        return analyze_argv(ds, structure, [], extra)

    usage = [
        ("no_arguments", []),
        ("unknown_command", ["frobnicate"]),
        ("analyze-unknown_structure", an(studies, "meta", [])),
        ("analyze-unknown_option", an(studies, "basic", ["--colour", "red"])),
        ("analyze-missing_variance", ["analyze", *studies.data(), "--structure", "basic", "--effect", "e"]),
        ("analyze-unknown_column", ["analyze", *studies.data(), "--structure", "basic", "--effect", "nope",
                                    "--variance", "v"]),
        ("analyze-column_position_out_of_range", ["analyze", *studies.data(), "--structure", "basic", "--effect",
                                                  "@9", "--variance", "v"]),
        ("analyze-groups_on_basic", an(studies, "basic", ["--groups", "year"])),
        ("analyze-order_on_grouped", an(models, "grouped", ["--groups", "g", "--order", "x"])),
        ("analyze-random_on_nested", an(groups, "nested", ["--nested", "top", "--nested", "sub", "--random"])),
        ("analyze-tau2_on_nested", an(groups, "nested", ["--nested", "top", "--nested", "sub", "--tau2-method",
                                                         "reml"])),
        ("analyze-tau2_without_random", an(studies, "basic", ["--tau2-method", "reml"])),
        ("analyze-knapp_hartung_without_random", an(studies, "basic", ["--knapp-hartung"])),
        ("analyze-prediction_interval_without_random", an(studies, "basic", ["--prediction-interval"])),
        ("analyze-unknown_tau2_method", an(studies, "basic", ["--random", "--tau2-method", "bayes"])),
        ("analyze-tau2_on_phylogenetic", an(phylo, "phylogenetic", ["--tree", phylo.tree, "--tips", phylo.tips,
                                                                    "--random", "--tau2-method", "reml"])),
        ("analyze-nested_one_level", an(groups, "nested", ["--nested", "top"])),
        ("analyze-nested_effect_column", an(groups, "nested", ["--nested", "top", "--nested", "e"])),
        ("analyze-cumulative_without_order", an(studies, "cumulative", [])),
        ("analyze-regression_without_predictor", an(models, "regression", [])),
        ("analyze-grouped_without_groups", an(models, "grouped", [])),
        ("analyze-phylogenetic_without_tree", an(phylo, "phylogenetic", ["--tips", phylo.tips])),
        ("analyze-phylogenetic_unknown_tips", an(phylo, "phylogenetic", ["--tree", phylo.tree, "--tips", "nope"])),
        ("analyze-bootstrap_on_phylogenetic", an(phylo, "phylogenetic", ["--tree", phylo.tree, "--tips", phylo.tips,
                                                                         "--bootstrap", "99"])),
        ("analyze-randomize_phylogeny_too_small", an(phylo, "phylogenetic", ["--tree", phylo.tree, "--tips",
                                                                             phylo.tips, "--randomize-phylogeny",
                                                                             "5"])),
        ("analyze-regression_effect_predictor", an(models, "regression", ["--predictor", "e"])),
        ("analyze-glm_effect_categorical", an(models, "glm", ["--continuous", "x", "--categorical", "e"])),
        ("analyze-glm_graph", an(models, "glm", ["--categorical", "g", "--graph"])),
        ("analyze-continuous_on_regression", an(models, "regression", ["--predictor", "x", "--continuous", "x"])),
        ("analyze-randomize_on_basic", an(studies, "basic", ["--randomize", "99"])),
        ("analyze-randomize_too_small", an(models, "glm", ["--categorical", "g", "--randomize", "5"])),
        ("analyze-dovrin_on_jackknife", an(studies, "jackknife", ["--dovrin", "0.05"])),
        ("analyze-orwin_on_grouped", an(models, "grouped", ["--groups", "g", "--orwin", "0.1"])),
        ("analyze-bootstrap98", an(studies, "basic", ["--bootstrap", "98"])),
        ("analyze-bootstrap_too_large", an(studies, "basic", ["--bootstrap", "1000000"])),
        ("analyze-alpha0.005", an(studies, "basic", ["--alpha", "0.005"])),
        ("analyze-alpha_three_decimals", an(studies, "basic", ["--alpha", "0.125"])),
        ("analyze-decimals16", an(studies, "basic", ["--decimals", "16"])),
        ("analyze-decimals_text", an(studies, "basic", ["--decimals", "four"])),
        ("analyze-ci_wide", an(studies, "basic", ["--ci", "wide"])),
        ("analyze-seed_negative", an(studies, "basic", ["--seed", "-1"])),
        ("analyze-seed_too_large", an(studies, "basic", ["--seed", "18446744073709551616"])),
        ("analyze-dovrin_too_small", an(studies, "basic", ["--dovrin", "0.0005"])),
        ("analyze-orwin_too_large", an(studies, "basic", ["--orwin", "11"])),
        ("analyze-orwin_four_decimals", an(studies, "basic", ["--orwin", "0.0125"])),
        ("analyze-figure_jpg", an(studies, "basic", ["--figure", f"{CASE_DIR}/figure.jpg"])),
        ("analyze-figure_size_bad", an(studies, "basic", ["--figure", f"{CASE_DIR}/figure.svg", "--figure-size",
                                                          "8by6"])),
        ("analyze-figure_size_too_small", an(studies, "basic", ["--figure", f"{CASE_DIR}/figure.svg",
                                                                "--figure-size", "0.5x6"])),
        ("analyze-dpi_too_small", an(studies, "basic", ["--figure", f"{CASE_DIR}/figure.png", "--dpi", "10"])),
        ("analyze-dpi_without_figure", an(studies, "basic", ["--dpi", "100"])),
        ("analyze-forest_layout_sideways", an(studies, "basic", ["--forest-layout", "sideways"])),
        ("analyze-x_limits_reversed", an(studies, "basic", ["--x-limits", "2,1"])),
        ("analyze-x_limits_one_number", an(studies, "basic", ["--x-limits", "1"])),
        ("analyze-journal_on_regression", an(models, "regression", ["--predictor", "x", "--forest-layout",
                                                                    "journal"])),
        ("analyze-separator_without_save", an(studies, "basic", ["--separator", "comma"])),
        ("analyze-save_decimals11", an(studies, "basic", ["--save-data", f"{CASE_DIR}/saved.txt",
                                                          "--save-decimals", "11"])),
        ("analyze-separator_semicolon", an(studies, "basic", ["--save-data", f"{CASE_DIR}/saved.txt",
                                                              "--separator", "semicolon"])),
        ("analyze-exclude_row_unknown", an(studies, "basic", ["--exclude-row", "Nobody"])),
        ("analyze-exclude_value_malformed", an(studies, "basic", ["--exclude-value", "year"])),
        ("analyze-option_twice", an(studies, "basic", ["--alpha", "0.1", "--alpha", "0.2"])),
        ("analyze-duplicate_report", an(studies, "basic", ["--report", f"{CASE_DIR}/a.txt", "--report",
                                                           f"{CASE_DIR}/b.txt"])),
        ("pubbias-unknown_test", pubbias_argv(pb, "begg", [])),
        ("pubbias-random_on_funnel", pubbias_argv(pb, "funnel", ["--random"])),
        ("pubbias-log_on_egger", pubbias_argv(pb, "egger", ["--log"])),
        ("pubbias-estimator_x0", pubbias_argv(pb, "trim-fill", ["--estimator", "X0"])),
        ("pubbias-method_pearson", pubbias_argv(pb, "rank-correlation", ["--method", "pearson", "--seed", "1"])),
        ("pubbias-rank_correlation_figure", pubbias_argv(pb, "rank-correlation", ["--seed", "1", "--figure",
                                                                                  f"{CASE_DIR}/figure.svg"])),
        ("pubbias-randomize5", pubbias_argv(pb, "rank-correlation", ["--randomize", "5"])),
        ("pubbias-sample_size_axis_without_column", pubbias_argv(pb, "funnel", ["--funnel-axis", "sample-size"])),
        ("pubbias-sample_size_on_se_axis", pubbias_argv(pb, "funnel", ["--sample-size", "n"])),
        ("pubbias-power_on_sample_size_axis", pubbias_argv(pb, "funnel", ["--funnel-axis", "sample-size",
                                                                          "--sample-size", "n", "--power"])),
        ("pubbias-unknown_axis", pubbias_argv(pb, "funnel", ["--funnel-axis", "log-variance"])),
        ("pubbias-estimator_on_egger", pubbias_argv(pb, "egger", ["--estimator", "R0"])),
        ("draw-unknown_plot", ["draw", *pb.data(), "--plot", "pie", "--effect", "e", "--variance", "v"]),
        ("draw-bins0", ["draw", *pb.data(), "--plot", "histogram", "--effect", "e", "--bins", "0"]),
        ("draw-bins1001", ["draw", *pb.data(), "--plot", "histogram", "--effect", "e", "--bins", "1001"]),
        ("draw-weighting_count", ["draw", *pb.data(), "--plot", "histogram", "--effect", "e", "--weighting",
                                  "count"]),
        ("draw-weight_without_weighting", ["draw", *pb.data(), "--plot", "histogram", "--effect", "e", "--weight",
                                           "v"]),
        ("draw-weighting_without_weight", ["draw", *pb.data(), "--plot", "histogram", "--effect", "e",
                                           "--weighting", "inverse-variance"]),
        ("draw-log_on_forest", ["draw", *pb.data(), "--plot", "forest", "--effect", "e", "--variance", "v",
                                "--log"]),
        ("draw-log_on_normal_quantile", ["draw", *pb.data(), "--plot", "normal-quantile", "--effect", "e",
                                         "--variance", "v", "--log"]),
        ("draw-scatter_without_y", ["draw", *pb.data(), "--plot", "scatter", "--x", "n"]),
        ("draw-radial_unknown_column", ["draw", *pb.data(), "--plot", "radial", "--effect", "e", "--variance",
                                        "nosuch"]),
        ("draw-journal_on_radial", ["draw", *pb.data(), "--plot", "radial", "--effect", "e", "--variance", "v",
                                    "--forest-layout", "journal"]),
        ("es-unknown_measure", ["effect-sizes", *sets["studies"].data(), "--measure", "cohens-q"]),
        ("es-missing_role", ["effect-sizes", "--data", "tests/data/cli_means.txt", *HL, "--measure", "hedges-d",
                             "--control-mean", "cm"]),
        ("es-role_of_other_measure", ["effect-sizes", "--data", "tests/data/moura2021_assortative_mating.txt", *HL,
                                      "--measure", "fishers-z", "--correlation", "ri", "--sample-size", "ni",
                                      "--probability", "ri"]),
        ("es-unknown_polarity_column", ["effect-sizes", "--data", "tests/data/moura2021_assortative_mating.txt", *HL,
                                        "--measure", "fishers-z", "--correlation", "ri", "--sample-size", "ni",
                                        "--polarity", "sign"]),
        ("es-save_decimals_without_save", ["effect-sizes", "--data", "tests/data/moura2021_assortative_mating.txt",
                                           *HL, "--measure", "fishers-z", "--correlation", "ri", "--sample-size",
                                           "ni", "--save-decimals", "3"]),
    ]
    for name, argv in usage:
        b.add(["error", name], argv, expect=2, report=False, json_out=False)
    inputs = [
        ("missing_data_file", ["analyze", "--data", "tests/data/no_such_file.txt", "--structure", "basic",
                               "--effect", "e", "--variance", "v"]),
        ("binary_data_file", ["analyze", "--data", "resources/images/button-ok-3@256px.png", "--structure", "basic",
                              "--effect", "@1", "--variance", "@2"]),
        ("tree_not_newick", an(phylo, "phylogenetic", ["--tree", "tests/data/cli_phylo.txt", "--tips",
                                                       phylo.tips])),
        ("tree_missing", an(phylo, "phylogenetic", ["--tree", "tests/data/no_such_tree.nwk", "--tips", phylo.tips])),
        ("draw_missing_data_file", ["draw", "--data", "tests/data/no_such_file.txt", "--plot", "forest",
                                    "--effect", "e", "--variance", "v"]),
        ("header_only_after_exclusions", ["draw", "--data", "tests/data/import_tabs_headers.txt", *HL, "--plot",
                                          "forest", "--effect", "A", "--variance", "B", "--exclude-row", "s1"]),
    ]
    for name, argv in inputs:
        b.add(["error", name], argv, expect=None if name == "header_only_after_exclusions" else 1)
    # The help texts and the version are outputs too.
    b.add(["help"], ["--help"], report=False, json_out=False)
    b.add(["help", "help_command"], ["help", "analyze"], report=False, json_out=False)
    for command in ("effect-sizes", "analyze", "pubbias", "draw", "calc"):
        b.add(["help", command], [command, "--help"], report=False, json_out=False)
    b.add(["version"], ["--version"], report=False, json_out=False)


def build_cases() -> list[Case]:
    b = Builder()
    sets = data_sets()
    add_derives(b)
    add_effect_sizes(b)
    add_analyze(b, sets)
    add_multilevel(b, sets)
    add_pubbias(b, sets)
    add_draw(b, sets)
    add_calc(b)
    add_errors(b, sets)
    return b.cases


# ---------------------------------------------------------------------------------------------
# Recording
# ---------------------------------------------------------------------------------------------


def shell_word(token: str) -> str:
    """A shell word for cmd.txt: $CASE and $CORPUS stay expandable, everything else is quoted."""
    if CASE_DIR in token or CORPUS_DIR in token:
        escaped = "".join("\\" + ch if ch in '"\\`$' else ch for ch in token)
        escaped = escaped.replace("{case}", "${CASE}").replace("{corpus}", "${CORPUS}")
        return '"' + escaped + '"'
    if token and all(ch.isalnum() or ch in "-_./=@,:+%" for ch in token):
        return token
    return "'" + token.replace("'", "'\\''") + "'"


def command_text(case: Case) -> str:
    return " ".join(["vantric-cli"] + [shell_word(t) for t in case.argv])


def concrete_argv(case: Case, corpus: Path) -> list[str]:
    case_dir = str(corpus / case.id)
    return [t.replace(CASE_DIR, case_dir).replace(CORPUS_DIR, str(corpus)) for t in case.argv]


def run_environment() -> dict[str, str]:
    """A fixed environment, so that two recordings do not differ by the shell they came from."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/root"),
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "TZ": "UTC",
        "QT_QPA_PLATFORM": "offscreen",
    }
    return env


@dataclass
class Outcome:
    case: Case
    rc: int | None  # None: timed out
    seconds: float


def run_case(cli: str, case: Case, corpus: Path, env: dict[str, str]) -> Outcome:
    case_dir = corpus / case.id
    case_dir.mkdir(parents=True, exist_ok=True)
    (case_dir / "cmd.txt").write_text(command_text(case) + "\n", encoding="utf-8")
    start = time.monotonic()
    with open(case_dir / "stdout", "wb") as out, open(case_dir / "stderr", "wb") as err:
        proc = subprocess.Popen([cli, *concrete_argv(case, corpus)], cwd=REPO, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, start_new_session=True)
        try:
            rc = proc.wait(timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            rc = None
    seconds = time.monotonic() - start
    (case_dir / "rc").write_text(f"timeout after {TIMEOUT_SECONDS} s\n" if rc is None else f"{rc}\n")
    return Outcome(case, rc, seconds)


def select(cases: list[Case], patterns: list[str] | None) -> list[Case]:
    if not patterns:
        return cases
    chosen = {c.id for c in cases if any(fnmatch.fnmatchcase(c.id, p) for p in patterns)}
    by_id = {c.id: c for c in cases}
    for case_id in list(chosen):
        chosen.update(by_id[case_id].needs)  # the saved tables a chosen case reads
    return [c for c in cases if c.id in chosen]


def prepare_output(out: Path, force: bool) -> None:
    if out.exists() and any(out.iterdir()):
        if not force:
            raise SystemExit(f"output_corpus: {out} is not empty (use --force to replace an earlier recording)")
        if not (out / MANIFEST).is_file():
            raise SystemExit(f"output_corpus: {out} holds no {MANIFEST}; not removing a folder this script did "
                             "not write")
        shutil.rmtree(out)
    out.mkdir(parents=True, exist_ok=True)


def leaked_paths(corpus: Path, cases: list[Case]) -> list[str]:
    """Files that mention the recording's own folder or /tmp: those would differ between recordings."""
    needles = [str(corpus).encode(), b"/tmp/"]
    found = []
    for case in cases:
        for path in sorted((corpus / case.id).iterdir()):
            data = path.read_bytes()
            for needle in needles:
                if needle in data:
                    found.append(f"{case.id}/{path.name} mentions {needle.decode()}")
    return found


def cmd_record(args: argparse.Namespace) -> int:
    cli = str(Path(args.cli).resolve())
    if not os.access(cli, os.X_OK):
        raise SystemExit(f"output_corpus: {cli} is not an executable")
    cases = select(build_cases(), args.only)
    corpus = Path(args.out).resolve()
    prepare_output(corpus, args.force)
    (corpus / MANIFEST).write_text("".join(f"{c.id}\t{command_text(c)}\n" for c in cases), encoding="utf-8")
    env = run_environment()
    start = time.monotonic()
    outcomes: list[Outcome] = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        # The saved tables first: later cases read them.
        for phase in ([c for c in cases if c.provides], [c for c in cases if not c.provides]):
            outcomes += list(pool.map(lambda c: run_case(cli, c, corpus, env), phase))
    elapsed = time.monotonic() - start

    by_rc: dict[str, int] = {}
    unexpected = []
    for o in outcomes:
        key = "timeout" if o.rc is None else str(o.rc)
        by_rc[key] = by_rc.get(key, 0) + 1
        if o.rc is None or (o.case.expect is not None and o.rc != o.case.expect):
            unexpected.append(o)
    figures = {ext: sum(1 for c in cases if (corpus / c.id / f"figure.{ext}").exists()) for ext in ("svg", "png")}
    files = sum(1 for c in cases for _ in (corpus / c.id).iterdir())
    slowest = max(outcomes, key=lambda o: o.seconds)
    summary = [
        f"cli: {cli}",
        f"{len(cases)} cases, {files} files, {elapsed:.1f} s with {args.jobs} jobs",
        "exit status: " + ", ".join(f"{k}: {v}" for k, v in sorted(by_rc.items())),
        f"cases with a figure: {figures['svg'] + figures['png']} ({figures['svg']} svg, {figures['png']} png); "
        f"with figure data: {sum(1 for c in cases if (corpus / c.id / 'figure-data.txt').exists())}",
        f"slowest case: {slowest.case.id} ({slowest.seconds:.2f} s)",
    ]
    (corpus / RECORD_INFO).write_text("\n".join(summary + [time.strftime("recorded %Y-%m-%d %H:%M:%S")]) + "\n")
    for line in summary:
        print(line)
    for o in unexpected[:50]:
        got = "timeout" if o.rc is None else o.rc
        print(f"unexpected exit status {got} (expected {o.case.expect}): {o.case.id}")
        err = (corpus / o.case.id / "stderr").read_text(errors="replace").strip()
        if err:
            print(f"    {err.splitlines()[0][:200]}")
    if len(unexpected) > 50:
        print(f"... and {len(unexpected) - 50} more unexpected exit statuses")
    leaks = leaked_paths(corpus, cases)
    for line in leaks[:20]:
        print(f"warning: {line}")
    return 1 if unexpected or leaks else 0


def cmd_list(args: argparse.Namespace) -> int:
    cases = select(build_cases(), args.only)
    for c in cases:
        print(f"{c.id}\t{command_text(c)}")
    print(f"{len(cases)} cases", file=sys.stderr)
    return 0


# ---------------------------------------------------------------------------------------------
# Comparing
# ---------------------------------------------------------------------------------------------

FILTER_MESSAGE = "Please filter problematic data to continue"
# Report lines on data problems that the JSON's "messages" did not carry before: the grouped
# analysis's filter request and the random-effects Dovrin fail-safe notes.
ADDED_MESSAGES = (
    FILTER_MESSAGE,
    "Estimate of pooled variance was less than zero. This fail-safe number cannot be calculated.",
    "Estimate of pooled variance is less than zero. No random effects fail-safe number can be calculated.",
)
STATUS_COMMANDS = {"analyze", "pubbias", "draw"}


class JNum(str):
    """A JSON number kept as its text, so that no digit is lost or reformatted."""


class JObj(list):
    """A JSON object as its list of (key, value) pairs: order and repeated keys are kept."""

    def get(self, key, default=None):
        for k, v in self:
            if k == key:
                return v
        return default

    def has(self, key) -> bool:
        return any(k == key for k, _ in self)


def parse_json(data: bytes):
    return json.loads(data.decode("utf-8"), object_pairs_hook=JObj, parse_float=JNum, parse_int=JNum,
                      parse_constant=JNum)


def quote(text: str) -> str:
    """A string as the program writes it: UTF-8 through, \\" \\\\ \\n \\r \\t \\b \\f, other controls as \\u00xx."""
    out = ['"']
    for ch in text:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch in "\n\r\t\b\f":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t", "\b": "\\b", "\f": "\\f"}[ch])
        elif ord(ch) < 0x20:
            out.append(f"\\u{ord(ch):04x}")
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def dump(value) -> str:
    """The document in the program's layout: ", " between items, ": " after keys, one line."""
    if isinstance(value, JObj):
        return "{" + ", ".join(quote(k) + ": " + dump(v) for k, v in value) + "}"
    if isinstance(value, list):
        return "[" + ", ".join(dump(v) for v in value) + "]"
    if isinstance(value, JNum):
        return str(value)
    if isinstance(value, str):
        return quote(value)
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value is None:
        return "null"
    raise TypeError(type(value))


def normalise(a, b) -> tuple[object, list[str]]:
    """B without the two expected additions that A lacks; the list names what was removed."""
    removed = []
    if not isinstance(a, JObj) or not isinstance(b, JObj):
        return b, removed
    command = b.get("command")
    if command in STATUS_COMMANDS:
        kept = JObj()
        for key, value in b:
            new_status = key == "status" and isinstance(value, str) and not isinstance(value, JNum)
            new_codes = key == "message_codes" and isinstance(value, list) and all(
                isinstance(x, str) and not isinstance(x, JNum) for x in value)
            if (new_status or new_codes) and not a.has(key):
                removed.append(key)
                continue
            kept.append((key, value))
        b = kept
    if command == "analyze":
        a_messages, b_messages = a.get("messages"), b.get("messages")
        if isinstance(a_messages, list) and isinstance(b_messages, list) and b_messages != a_messages:
            # Elements of the added kinds that A lacks, wherever they stand.
            kept, dropped = [], []
            for i, m in enumerate(b_messages):
                if m in ADDED_MESSAGES and kept.count(m) >= a_messages.count(m):
                    dropped.append(i)
                else:
                    kept.append(m)
            if dropped:
                b = JObj((k, kept if k == "messages" else v) for k, v in b)
                removed.extend("messages[" + str(i) + "]" for i in dropped)
    return b, removed


def first_difference(a: bytes, b: bytes, a_name: str, b_name: str) -> str:
    try:
        a_text, b_text = a.decode("utf-8"), b.decode("utf-8")
        if "\0" in a_text or "\0" in b_text:
            raise UnicodeDecodeError("utf-8", b"", 0, 1, "binary")
    except UnicodeDecodeError:
        at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        return f"binary, first difference at byte {at} (sizes {len(a)} and {len(b)})"
    a_lines, b_lines = a_text.splitlines(keepends=True), b_text.splitlines(keepends=True)
    for n, (x, y) in enumerate(zip(a_lines, b_lines), start=1):
        if x != y:
            col = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q), min(len(x), len(y)))
            lo = max(0, col - 60)
            return (f"line {n}, column {col + 1}:\n      {a_name}: {x[lo:lo + 160]!r}\n"
                    f"      {b_name}: {y[lo:lo + 160]!r}")
    n = min(len(a_lines), len(b_lines)) + 1
    longer, name = (a_lines, a_name) if len(a_lines) > len(b_lines) else (b_lines, b_name)
    if len(a_lines) == len(b_lines):
        return "the files differ at the end of the last line"
    return f"line {n}: only {name} goes on: {longer[n - 1][:160]!r}"


def compare_json(a: bytes, b: bytes, strict: bool) -> tuple[bool, list[str], str]:
    """(equal, what was normalised, explanation)."""
    if a == b:
        return True, [], ""
    if strict:
        return False, [], ""
    try:
        a_doc, b_doc = parse_json(a), parse_json(b)
    except (ValueError, UnicodeDecodeError):
        return False, [], ""
    normalised, removed = normalise(a_doc, b_doc)
    if not removed:
        return False, [], ""  # without a normalisation the raw bytes decide
    if dump(a_doc) != dump(normalised):
        return False, removed, "differs after removing " + ", ".join(removed) + ":\n      " + first_difference(
            dump(a_doc).encode(), dump(normalised).encode(), "A", "B").replace("\n", "\n  ")
    # Re-serialising forgives a change of layout; the program's own layout (and the line end after
    # the document) must still hold for B wherever the script reproduces A's bytes exactly.
    a_body, b_body = a.rstrip(), b.rstrip()
    if a[len(a_body):] != b[len(b_body):]:
        return False, removed, "the end of the file changed (line end after the document)"
    if dump(a_doc).encode() == a_body and dump(b_doc).encode() != b_body:
        return False, removed, "B is not laid out as A (spacing or escapes changed)"
    return True, removed, ""


def case_dirs(root: Path) -> dict[str, Path]:
    return {p.name: p for p in sorted(root.iterdir()) if p.is_dir()}


def cmd_compare(args: argparse.Namespace) -> int:
    root_a, root_b = Path(args.dir_a), Path(args.dir_b)
    for root in (root_a, root_b):
        if not root.is_dir():
            raise SystemExit(f"output_corpus: {root} is not a folder")
    cases_a, cases_b = case_dirs(root_a), case_dirs(root_b)
    differ = files = normalised = 0
    for case_id in sorted(set(cases_a) | set(cases_b)):
        if case_id not in cases_a or case_id not in cases_b:
            side = "A" if case_id in cases_a else "B"
            print(f"{case_id}: case only in {side}")
            differ += 1
            continue
        names_a = {p.name for p in cases_a[case_id].iterdir()}
        names_b = {p.name for p in cases_b[case_id].iterdir()}
        for name in sorted(names_a | names_b):
            files += 1
            if name not in names_a or name not in names_b:
                print(f"{case_id}/{name}: only in {'A' if name in names_a else 'B'}")
                differ += 1
                continue
            a = (cases_a[case_id] / name).read_bytes()
            b = (cases_b[case_id] / name).read_bytes()
            if name.endswith(".json"):
                same, removed, why = compare_json(a, b, args.strict)
                if same and removed:
                    normalised += 1
            else:
                same, why = a == b, ""
            if not same:
                differ += 1
                print(f"{case_id}/{name}: {why or first_difference(a, b, 'A', 'B')}")
    print(f"{len(set(cases_a) | set(cases_b))} cases, {files} files, {differ} differ")
    if args.strict:
        print("strict: no JSON normalisation")
    else:
        print(f"{normalised} JSON files needed the normalisation (status, message_codes, filter message)")
    return 1 if differ else 0


# ---------------------------------------------------------------------------------------------
# Self-test of the comparison (the part that decides what counts as "the same")
# ---------------------------------------------------------------------------------------------

A_ANALYZE = '{"command": "analyze", "n": 1, "messages": ["Fewer than two studies were valid for analysis"], ' \
            '"global": null, "mean": 0.1, "name": "\u00e9\\t\\"x\\""}'
A_PUBBIAS = '{"command": "pubbias", "test": "egger", "messages": [], "n": 6}'
FILTER = '"Please filter problematic data to continue"'
DOVRIN = '"Estimate of pooled variance was less than zero. This fail-safe number cannot be calculated."'

# (what B does, A, B, strict, equal, normalised)
SELFTEST_JSON = [
    ("the same bytes", A_ANALYZE, A_ANALYZE, False, True, False),
    ("adds status and message_codes", A_ANALYZE,
     A_ANALYZE[:-1] + ', "status": "data_problem", "message_codes": ["too_few_studies"]}', False, True, True),
    ("adds status first", A_PUBBIAS, '{"status": "ok", ' + A_PUBBIAS[1:], False, True, True),
    ("adds the filter message", A_ANALYZE,
     A_ANALYZE.replace('analysis"]', 'analysis", ' + FILTER + ']'), False, True, True),
    ("adds the filter message before the others", A_ANALYZE,
     A_ANALYZE.replace('["Fewer', '[' + FILTER + ', "Fewer'), False, True, True),
    ("adds a fail-safe note once per number", A_ANALYZE,
     A_ANALYZE.replace('analysis"]', 'analysis", ' + DOVRIN + ', ' + DOVRIN + ']'), False, True, True),
    ("adds a message of another kind", A_ANALYZE,
     A_ANALYZE.replace('analysis"]', 'analysis", "Estimate of pooled variance is negative."]'), False, False, False),
    ("adds the filter message to a pubbias document", A_PUBBIAS,
     A_PUBBIAS.replace('[]', '[' + FILTER + ']'), False, False, False),
    ("adds a numeric status", A_ANALYZE, A_ANALYZE[:-1] + ', "status": 0}', False, False, False),
    ("adds message_codes holding a number", A_ANALYZE, A_ANALYZE[:-1] + ', "message_codes": [1]}', False, False,
     False),
    ("adds status to an effect-sizes document", '{"command": "effect-sizes", "rows": []}',
     '{"command": "effect-sizes", "rows": [], "status": "ok"}', False, False, False),
    ("adds status and rewrites a number as 0.10", A_ANALYZE,
     A_ANALYZE.replace('0.1,', '0.10,')[:-1] + ', "status": "ok"}', False, False, True),
    ("adds status and reorders keys", A_PUBBIAS,
     '{"command": "pubbias", "messages": [], "test": "egger", "n": 6, "status": "ok"}', False, False, True),
    ("adds status and changes the spacing", A_PUBBIAS, A_PUBBIAS.replace(', ', ',')[:-1] + ',"status":"ok"}',
     False, False, True),
    ("changes a status that A has too", A_PUBBIAS[:-1] + ', "status": "ok"}', A_PUBBIAS[:-1] + ', "status": "no"}',
     False, False, False),
    ("only changes the spacing", A_PUBBIAS, A_PUBBIAS.replace(', ', ','), False, False, False),
    ("adds status under --strict", A_PUBBIAS, A_PUBBIAS[:-1] + ', "status": "ok"}', True, False, False),
    ("is not JSON", A_PUBBIAS, A_PUBBIAS[:-1], False, False, False),
]
# The program ends its JSON files with a line feed; the table's documents get one when compared.
SELFTEST_LINE_END = [
    ("adds status and drops the line end", A_PUBBIAS + "\n", A_PUBBIAS[:-1] + ', "status": "ok"}', False, False,
     True),
]


def cmd_selftest(_args: argparse.Namespace) -> int:
    import tempfile
    failures = []
    table = [(w, a + "\n", b + "\n", *rest) for w, a, b, *rest in SELFTEST_JSON] + SELFTEST_LINE_END
    for what, a, b, strict, equal, normalised in table:
        got_equal, removed, _ = compare_json(a.encode(), b.encode(), strict)
        if (got_equal, bool(removed)) != (equal, normalised):
            failures.append(f"B {what}: equal {got_equal}, normalised {bool(removed)}; "
                            f"expected {equal}, {normalised}")
    # The whole comparison on two small recordings: one JSON file normalised, one text file
    # changed on its second line, one file missing, one case missing.
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        files = {
            "A/c1/result.json": A_PUBBIAS + "\n", "B/c1/result.json": A_PUBBIAS[:-1] + ', "status": "ok"}\n',
            "A/c1/report.txt": "one\ntwo\n", "B/c1/report.txt": "one\nTwo\n",
            "A/c1/figure.png": "x", "A/c2/rc": "0\n",
        }
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        (root / "B/c2").mkdir()  # c2 with nothing in B
        import contextlib
        import io
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = cmd_compare(argparse.Namespace(dir_a=str(root / "A"), dir_b=str(root / "B"), strict=False))
        text = out.getvalue()
        for expected in ("c1/report.txt: line 2, column 1", "c1/figure.png: only in A", "c2/rc: only in A",
                         "2 cases, 4 files, 3 differ", "1 JSON files needed the normalisation"):
            if expected not in text:
                failures.append(f"compare output lacks {expected!r}:\n{text}")
        if rc != 1:
            failures.append(f"compare returned {rc}, expected 1")
    # Every case id is unique (Builder checks) and every derived table a case reads is recorded.
    cases = build_cases()
    providers = {c.id for c in cases if c.provides}
    for c in cases:
        for need in c.needs:
            if need not in providers:
                failures.append(f"{c.id} reads {need}, which no case saves")
    for line in failures:
        print("FAIL:", line)
    print(f"{len(table)} JSON comparisons and one recording comparison: "
          f"{'all passed' if not failures else str(len(failures)) + ' failed'}")
    return 1 if failures else 0


# ---------------------------------------------------------------------------------------------


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    rec = sub.add_parser("record", help="run every case and write its outputs")
    rec.add_argument("--cli", required=True, help="the vantric-cli executable")
    rec.add_argument("--out", required=True, help="the folder to write (one sub-folder a case)")
    rec.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="parallel runs (default: nproc)")
    rec.add_argument("--only", action="append", metavar="GLOB", help="only the cases whose id matches (repeatable)")
    rec.add_argument("--force", action="store_true", help="replace an earlier recording in --out")
    com = sub.add_parser("compare", help="byte-compare two recordings")
    com.add_argument("dir_a")
    com.add_argument("dir_b")
    com.add_argument("--strict", action="store_true", help="no JSON normalisation: raw bytes only")
    lst = sub.add_parser("list", help="print the case ids and command lines")
    lst.add_argument("--only", action="append", metavar="GLOB")
    sub.add_parser("selftest", help="check the comparison on small hand-made documents")
    args = parser.parse_args(argv)
    if getattr(args, "jobs", 1) < 1:
        parser.error("--jobs must be at least 1")
    return {"record": cmd_record, "compare": cmd_compare, "list": cmd_list, "selftest": cmd_selftest}[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
