"""The module's reading of velmtool's exit statuses and reports, against a stand-in velmtool that
answers each subcommand as told and notes how it was called. scripts/test-ansible runs it with
Debian's python3 and ansible-core; the same script runs the module against the real velmtool."""

import io
import json
import os
import shlex
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "library"))

import velmtool_firmware  # noqa: E402
from ansible.module_utils import basic  # noqa: E402

# Answers from STANDIN_DIR/<subcommand>.json ({"status": N, "output": TEXT}); calls appended to
# STANDIN_DIR/calls, one line each.
STANDIN = """#!/bin/sh
here=$(dirname "$0")
echo "$*" >>"$here/calls"
python3 -c 'import json, sys; a = json.load(open(sys.argv[1])); print(a["output"]); sys.exit(a["status"])' "$here/$1.json"
"""


def drive(letter, result, reason="none", before="1.20", after="1.20"):
    return {"drive": {"letter": letter, "path": "/dev/sr0", "vendor": "Halvern",
                      "product": "MRX-270", "edition": "retail"},
            "revision_before": before, "revision_after": after, "file": None,
            "result": result, "reason": reason, "message": result + " " + reason,
            "pieces": 32, "kernel_update": False, "log": []}


def report(command, status, drives):
    worst = drives[0]
    return {"program": "velmtool", "version": "1.0.0.1", "command": command, "status": status,
            "result": worst["result"], "reason": worst["reason"], "message": worst["message"],
            "duration_ms": 1, "trace": None, "drives": drives}


class ModuleTest(unittest.TestCase):
    def run_module(self, answers, check_mode=False, **options):
        """Runs the module with velmtool answering from `answers` ({subcommand: (status, output)});
        returns its result and the calls velmtool saw."""
        temporary = tempfile.TemporaryDirectory()
        self.addCleanup(temporary.cleanup)
        folder = temporary.name
        standin = os.path.join(folder, "velmtool")
        with open(standin, "w") as file:
            file.write(STANDIN)
        os.chmod(standin, 0o755)
        for command, (status, output) in answers.items():
            with open(os.path.join(folder, command + ".json"), "w") as file:
                text = output if isinstance(output, str) else json.dumps(output)
                json.dump({"status": status, "output": text}, file)
        arguments = dict(options, executable=standin, _ansible_check_mode=check_mode)
        basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": arguments}).encode()
        printed = io.StringIO()
        with redirect_stdout(printed), self.assertRaises(SystemExit):
            velmtool_firmware.main()
        calls = []
        if os.path.exists(os.path.join(folder, "calls")):
            with open(os.path.join(folder, "calls")) as file:
                calls = file.read().splitlines()
        return json.loads(printed.getvalue()), [shlex.split(call) for call in calls]

    def test_outcomes(self):
        would = report("check", 0, [drive("E", "would-update")])
        cases = [
            # name, answers, check mode, changed, failed, text in msg, subcommands run
            ("already current", {"check": (3, report("check", 3, [drive("E", "current")]))},
             False, False, False, "", ["check"]),
            ("updated", {"check": (0, would),
                         "update": (0, report("update", 0, [drive("E", "updated", after="1.30")]))},
             False, True, False, "", ["check", "update"]),
            ("check mode writes nothing", {"check": (0, would)}, True, True, False, "", ["check"]),
            ("refused: disc", {"check": (4, report("check", 4, [drive("E", "refused", "disc")]))},
             False, False, True, "disc", ["check"]),
            ("failed after the writing began",
             {"check": (0, would), "update": (1, report("update", 1, [drive("E", "failed", "transfer")]))},
             False, False, True, "transfer", ["check", "update"]),
            ("unexpected revision",
             {"check": (0, would),
              "update": (6, report("update", 6, [drive("E", "unexpected-revision", after="1.31")]))},
             False, False, True, "unexpected-revision", ["check", "update"]),
            ("busy", {"check": (7, report("check", 7, [drive("E", "busy", "busy")]))},
             False, False, True, "busy", ["check"]),
            ("no report", {"check": (2, "velmtool: unknown argument")},
             False, False, True, "no report", ["check"]),
        ]
        for name, answers, check_mode, changed, failed, text, commands in cases:
            with self.subTest(name):
                result, calls = self.run_module(answers, check_mode, file="/srv/Q47AB1CD.130")
                self.assertEqual(bool(result.get("changed")), changed, result)
                self.assertEqual(bool(result.get("failed")), failed, result)
                self.assertIn(text, result.get("msg", ""))
                self.assertEqual([call[0] for call in calls], commands)
                for call in calls:
                    self.assertIn("--json", call)
                    self.assertEqual(call[call.index("--file") + 1], "/srv/Q47AB1CD.130")

    def test_each_drive_that_would_be_updated_is_updated_by_name(self):
        check = report("check", 0, [drive("E", "would-update"), drive("F", "current")])
        update = report("update", 0, [drive("E", "updated", after="1.30")])
        result, calls = self.run_module({"check": (0, check), "update": (0, update)})
        self.assertTrue(result["changed"])
        self.assertEqual(calls[1], ["update", "--yes", "--drive", "E", "--json"])
        self.assertEqual([d["drive"] for d in result["drives"]], ["E", "F"])


if __name__ == "__main__":
    unittest.main()
