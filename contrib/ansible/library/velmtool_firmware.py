#!/usr/bin/python3
# Brings the MRX-270 drives of a host to a firmware file's version with velmtool: a check first,
# an update only where the check says one would go ahead.

DOCUMENTATION = r"""
module: velmtool_firmware
short_description: Update the firmware of MRX-270 DVD-RW drives with velmtool
description:
  - Runs C(velmtool check --json) on the host; where an update would go ahead, runs
    C(velmtool update --yes --json) for that drive.
  - A drive already at the file's version is ok and unchanged, so a second run changes nothing.
  - In check mode only C(velmtool check) runs: nothing is written to any drive.
  - A refusal (a disc in the drive, a forbidden downgrade, another edition ...) or a failure fails
    the task with velmtool's reason word and message.
options:
  drive:
    description: The drive (a letter, a device path such as /dev/sr0, or sim:PROFILE.json);
      every supported drive when not given.
    type: str
  file:
    description: The firmware file; by default the newest firmware file of I(chdir).
    type: path
  chdir:
    description: The folder velmtool runs in, where it looks for firmware files.
    type: path
  log:
    description: A file that keeps the update's log text (one per drive updated).
    type: path
  executable:
    description: The velmtool program.
    type: path
    default: velmtool
"""

RETURN = r"""
status:
  description: velmtool's exit status of the last run (check, or update where one ran).
  type: int
result:
  description: velmtool's result word (updated, would-update, current, refused, failed ...).
  type: str
reason:
  description: velmtool's reason word (disc, downgrade, none ...).
  type: str
drives:
  description: One entry per drive, with its revision before and after and its result.
  type: list
reports:
  description: velmtool's JSON reports, the check's first.
  type: list
"""

import json

from ansible.module_utils.basic import AnsibleModule

# velmtool's exit statuses that the module acts on; every other one is a failure.
WOULD_UPDATE = 0
UPDATED = 0
NOTHING_TO_DO = 3


def run_velmtool(module, arguments):
    """Runs velmtool with --json and returns its exit status and its report (None when unreadable)."""
    command = [module.params["executable"]] + arguments + ["--json"]
    status, output, error = module.run_command(command, cwd=module.params["chdir"])
    try:
        report = json.loads(output)
    except ValueError:
        report = None
    if not isinstance(report, dict):
        module.fail_json(
            msg="velmtool gave no report (exit status %d): %s" % (status, error.strip() or output.strip()),
            status=status, cmd=command)
    return status, report


def drive_name(drive):
    """The --drive argument that names one drive of a report: its letter, else its path."""
    identity = drive.get("drive") or {}
    return identity.get("letter") or identity.get("path")


def summary(drive):
    identity = drive.get("drive") or {}
    return {
        "drive": identity.get("letter") or identity.get("path"),
        "product": identity.get("product"),
        "edition": identity.get("edition"),
        "revision_before": drive.get("revision_before"),
        "revision_after": drive.get("revision_after"),
        "result": drive.get("result"),
        "reason": drive.get("reason"),
        "message": drive.get("message"),
    }


def fail(module, report, reports, drives):
    module.fail_json(
        msg="velmtool %s: %s (%s)" % (report.get("result"), report.get("message"), report.get("reason")),
        status=report.get("status"), result=report.get("result"), reason=report.get("reason"),
        drives=drives, reports=reports)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            drive=dict(type="str"),
            file=dict(type="path"),
            chdir=dict(type="path"),
            log=dict(type="path"),
            executable=dict(type="path", default="velmtool"),
        ),
        supports_check_mode=True,
    )
    choice = []
    if module.params["file"]:
        choice += ["--file", module.params["file"]]
    check_arguments = ["check"] + choice
    if module.params["drive"]:
        check_arguments += ["--drive", module.params["drive"]]

    status, check = run_velmtool(module, check_arguments)
    reports = [check]
    drives = [summary(drive) for drive in check.get("drives", [])]
    if status == NOTHING_TO_DO:
        module.exit_json(changed=False, status=status, result=check.get("result"),
                         reason=check.get("reason"), drives=drives, reports=reports)
    if status != WOULD_UPDATE:
        fail(module, check, reports, drives)
    if module.check_mode:
        module.exit_json(changed=True, status=status, result=check.get("result"),
                         reason=check.get("reason"), drives=drives, reports=reports)

    # One update per drive that would be updated: with several drives, update wants each named.
    # A sim:PROFILE or device path given as the drive names it again as it was given.
    changed = False
    last = check
    drives = []
    for drive in check.get("drives", []):
        if drive.get("result") != "would-update":
            drives.append(summary(drive))
            continue
        arguments = ["update", "--yes", "--drive", module.params["drive"] or drive_name(drive)] + choice
        if module.params["log"]:
            arguments += ["--log", module.params["log"]]
        status, last = run_velmtool(module, arguments)
        reports.append(last)
        drives += [summary(updated) for updated in last.get("drives", [])]
        if status == UPDATED:
            changed = True
        elif status != NOTHING_TO_DO:
            fail(module, last, reports, drives)
    module.exit_json(changed=changed, status=status, result=last.get("result"),
                     reason=last.get("reason"), drives=drives, reports=reports)


if __name__ == "__main__":
    main()
