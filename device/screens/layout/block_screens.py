#!/usr/bin/env python3
"""The layouts of the block parameter, dependent-choice and launch screens.

Each screen is a compact table: its template id and size, then its group boxes
(control id, caption, columns) with rows of (kind, item or key, options). This
script turns the tables into the dialog-template text of device/screens/*.dlg
(every data control with a static label beside it, keyed after the item
without its block prefix) and lists the label keys the templates use that the
English language file does not define yet.

    python3 device/screens/layout/block_screens.py            # writes the .dlg files
    python3 device/screens/layout/block_screens.py --keys     # prints the missing keys
    python3 device/screens/layout/block_screens.py --captions # the check boxes' item labels and captions
    python3 device/screens/layout/block_screens.py --out DIR  # writes the .dlg files into DIR instead

The .dlg files are what the library compiles and what the tests read; edit a
table here and run the script again rather than editing them by hand.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
SCREENS = os.path.join(ROOT, "device", "screens")
CONFIG = os.path.join(ROOT, "data", "DtmConfiguration.xml")
STRINGS = os.path.join(ROOT, "data", "Languages", "1033", "string.xml")

CLSID = {
    "label": "{49C51D6F-2613-41F7-9887-FD2E58E67B62}",   # DtmStaticLabel
    "text": "{4605AEB8-9DCB-40BD-AE33-58373E4F04B0}",    # DTMDataTextBox
    "combo": "{B0FCA905-7C9A-4B4E-9C49-06B903B4610E}",   # DTMDataComboBox
    "combo2": "{B95CA1AD-D05D-40CD-8AC6-CCC060A2B4D6}",  # DTMDataComboBox2
    "check": "{877ADBB7-330F-4AD4-9B0B-305DDAAFBD98}",   # DTMDataCheckBox
    "value": "{55A88BB8-3953-4873-8070-FF5C51C955D6}",   # DTMDataLabel
    "picture": "{188FB8E1-B062-4B2B-A825-5D68D41DD17F}",  # DTMDataPictureButton
    "launch": "{A1D08595-CAF6-4B4F-9C44-AFD3C7551E21}",  # DTMLaunchButton
}

# ---- the items' definitions (writable or not, enumerated or not) ----

def load_items():
    root = ET.parse(CONFIG).getroot()
    items = {}
    for d in root.find("dataItemSection").iter("dataItem"):
        items[d.get("name")] = d
    return items


ITEMS = load_items()


def load_texts():
    texts = {}
    for e in ET.parse(STRINGS).getroot().iter("string"):
        texts[e.get("name")] = e.text or ""
    return texts


def load_enumerations():
    root = ET.parse(CONFIG).getroot()
    return {e.get("name"): [v.get("label") for v in e.iter("enum")] for e in root.iter("enumeration")}


STRING_TEXTS = load_texts()
ENUMERATIONS = load_enumerations()

# Text widths are estimated from the character count: the dialog font draws
# about 6.6 pixels per character on average (wide enough for the texts here;
# the layout test measures the drawn texts exactly).
PIXELS_PER_CHAR = 6.6


def text_units(text):
    """Dialog units (across) a text of the dialog font takes, estimated."""
    return int(len(text) * PIXELS_PER_CHAR / 1.5) + 2


def shown_text(key):
    return STRING_TEXTS.get(key) or phrase(key)


def widest_choice(item):
    """Units of the longest choice text an enumerated item shows (0 for other items)."""
    name = ITEMS[item].get("enumeration")
    labels = ENUMERATIONS.get(name, []) if name else []
    return max((text_units(STRING_TEXTS.get(k, k)) for k in labels), default=0)


def writable(item):
    d = ITEMS[item]
    return d.get("access") == "ReadWrite"


def enumerated(item):
    return bool(ITEMS[item].get("enumeration"))


def label_key(item, suffix="_label"):
    """The key of the text beside an item: the item without its block prefix."""
    key = re.sub(r"^(rb|tb1|tb2|tb3)_", "", item)
    return re.sub(r"^spm\d_", "spm_", key) + suffix


# ---- rows ----
# ("field", item, opts)     static label + text box / drop-down (enumerated) / value label
# ("check", item, caption)   check box
# ("text", key)             a static label alone (a line of text)
# ("picture", item, function, launchType, popup)
# ("launch", captionKey, function, launchType, dataMode)
# opts: ro (read-only), rw (editable), id=N (control id), kind=combo2/value/text, unit=item, key=labelkey, hidden

def F(item, *opts):
    return ("field", item, opts)


def C(item, caption, *opts):
    return ("check", item, caption, opts)


def T(key, *opts):
    return ("text", key, opts)


def P(item, function=0, launch=0, popup=False, label=None):
    """A status picture, with the label key of the text at its right."""
    return ("picture", item, function, launch, popup, label)


def L(caption, function, launch, datamode=2, tooltip=None):
    return ("launch", caption, function, launch, datamode, tooltip)


def G(gid, caption, rows, cols=1):
    return {"id": gid, "caption": caption, "rows": rows, "cols": cols}


BLOCK_ERRORS = ["Other", "Block Config", "Link Config", "Simulate Active", "Local Override", "Fault State Set",
                "Maint. Soon", "Input Failure", "Output Failure", "Memory Failure", "Lost Static Data",
                "Lost NV Data", "Readback Failed", "Maint. Now", "Power Up", "Out of Service"]
FEATURES = ["Unicode", "Reports", "Fault State", "Soft Write Lock", "Hard Write Lock", "Output Readback",
            "Direct Output", "Bypass in Auto", "MVC Reports", "MVC Pub/Sub", "Multi-Bit Alarms", "Restart/Relink",
            "Deferred Checks"]
ACCESS_RIGHTS = ["program", "tune", "alarm", "local", "operate", "service", "diagnostic"]
ALARMS = ["Discrete", "High High", "High", "Low Low", "Low", "Deviation High", "Deviation Low", "Block",
          "Failed", "Off Specification", "Maintenance", "Check"]


def common(prefix):
    """The standard parameters every block shares: header, mode, block error, event and alarm."""
    p = prefix
    return [
        G(None, None, [F(p + "st_rev", "ro"), F(p + "tag_desc"), F(p + "strategy"), F(p + "alert_key")]),
        ("modes", p),
        G(None, "Block Error", [C(f"{p}block_err_{i}", BLOCK_ERRORS[i], "ro") for i in range(16)], cols=2),
        G(None, "Update Event", [F(p + "update_evt_unacknowledged", "rw"), F(p + "update_evt_update_state", "ro"),
                                 F(p + "update_evt_time_stamp", "ro"), F(p + "update_evt_static_revision", "ro"),
                                 F(p + "update_evt_relative_index", "ro")]),
        G(None, "Block Alarm", [F(p + "block_alm_unacknowledged", "rw"), F(p + "block_alm_alarm_state", "ro"),
                                F(p + "block_alm_time_stamp", "ro"), F(p + "block_alm_sub_code", "ro"),
                                F(p + "block_alm_value", "ro")]),
    ]


def modes(prefix, ids):
    """The four mode group boxes (Auto and Out of Service bits of each)."""
    groups = []
    for gid, caption, part in zip(ids, ["Target Mode", "Actual Mode", "Permitted Mode", "Normal Mode"],
                                  ["target", "actual", "permitted", "normal"]):
        ro = ("ro",) if part == "actual" else ()
        groups.append(G(gid, caption, [C(f"{prefix}mode_blk_{part}_auto_bit", "Auto", *ro),
                                       C(f"{prefix}mode_blk_{part}_oos_bit", "Out of Service", *ro)], cols=2))
    return groups


def expand(groups, prefix, mode_ids):
    out = []
    for g in groups:
        if isinstance(g, tuple) and g[0] == "modes":
            out.extend(modes(prefix, mode_ids))
        else:
            out.append(g)
    return out


def with_ids(groups, ids):
    """Gives the titled group boxes their ids, in order."""
    it = iter(ids)
    for g in groups:
        if g["caption"] is not None and g["id"] is None:
            g["id"] = next(it)
    return groups


CHARACTERISTICS = ["block_tag", "dd_item", "dd_member", "dd_revis", "profile", "profile_revision", "execution_time",
                   "execution_period", "num_of_params", "next_fb_to_execute", "views_index", "number_view_3",
                   "number_view_4"]


def characteristics(name, tid, prefix):
    rows = [F(prefix + c, "rw" if c == "block_tag" else "ro", "kind=text") for c in CHARACTERISTICS]
    return {"name": name, "id": tid, "width": 505, "extent": 700, "groups": [G(None, None, rows)], "columns": 1,
            "comment": f"{name}: the block header record of the block (all read-only but the block tag)."}


def rb_standard():
    p = "rb_"
    groups = expand(common(p), p, [7106, 7107, 7108, 7109])
    groups[-3]["id"] = 7110  # Block Error
    groups[-2]["id"] = 7111  # Update Event
    groups[-1]["id"] = 7112  # Block Alarm
    groups += [
        G(None, None, [F("rb_rs_state", "ro"), F("rb_restart"), F("rb_write_lock"), F("rb_fault_state", "ro"),
                       F("rb_set_fstate"), F("rb_clr_fstate")]),
        G(None, None, [F("rb_test_boolean"), F("rb_test_integer8"), F("rb_test_integer16"), F("rb_test_integer32"),
                       F("rb_test_unsigned8"), F("rb_test_unsigned16"), F("rb_test_unsigned32"), F("rb_test_float"),
                       F("rb_test_visible_string", "kind=freetext"), F("rb_test_octet_string", "kind=freetext"),
                       F("rb_test_date", "id=7056", "kind=freetext"), F("rb_test_time", "id=7057", "kind=freetext"),
                       F("rb_test_time_diff"), F("rb_test_bitstring"),
                       F("rb_test_dll_time", "id=7061", "kind=freetext")]),
        G(None, None, [F("rb_dd_resource", "ro"), F("rb_manufac_id", "ro"), F("rb_dev_type", "ro"),
                       F("rb_dev_rev", "ro"), F("rb_dd_rev", "ro")]),
        G(7113, "Grant", [C(f"rb_grant_{b}_bit", b.capitalize()) for b in ACCESS_RIGHTS], cols=2),
        G(7114, "Deny", [C(f"rb_deny_{b}_bit", b.capitalize()) for b in ACCESS_RIGHTS], cols=2),
        G(7115, "Hardware Types", [C("rb_hard_types_scalar_input_bit", "Scalar Input", "ro"),
                                   C("rb_hard_types_scalar_output_bit", "Scalar Output", "ro"),
                                   C("rb_hard_types_discrete_input_bit", "Discrete Input", "ro"),
                                   C("rb_hard_types_discrete_output_bit", "Discrete Output", "ro")], cols=2),
        G(7116, "Features Available", [C(f"rb_features_{i}", FEATURES[i - 1], "ro") for i in range(1, 14)], cols=2),
        G(7117, "Features Selected", [C(f"rb_featuresse_sel_{i}", FEATURES[i - 1]) for i in range(1, 14)], cols=2),
        G(3079, "Block Execution Available",
          [C("rb_cycle_type_scheduled_bit", "Scheduled", "ro"),
           C("rb_cycle_type_block_execution_bit", "Block Execution", "ro"),
           C("rb_cycle_type_manufacturer_specific_bit", "Manufacturer Specific", "ro")], cols=1),
        G(3080, "Block Execution Selected",
          [C("rb_cycle_sel_scheduled_bit", "Scheduled"), C("rb_cycle_sel_block_execution_bit", "Block Execution"),
           C("rb_cycle_sel_manufacturer_specific_bit", "Manufacturer Specific")], cols=1),
        G(None, None, [F("rb_min_cycle_t", "ro"), F("rb_memory_size", "ro"), F("rb_nv_cycle_t", "ro"),
                       F("rb_free_space", "ro"), F("rb_free_time", "ro"), F("rb_shed_rcas"), F("rb_shed_rout"),
                       F("rb_max_notify", "ro"), F("rb_lim_notify"), F("rb_confirm_time")]),
    ]
    return {"name": "RBStandard", "id": 9693, "width": 505, "extent": 1050, "groups": groups, "columns": 3,
            "balanced": True,
            "comment": "RBStandard: the resource block's standard parameters (test record, identification, "
                       "grant and deny, features, execution, memory and time figures)."}


def alarm_bits(gid, caption, item, *opts):
    """A group of the twelve alarm kinds' check boxes, items item0 to item11, in two columns."""
    return G(gid, caption, [C(f"{item}{i}", ALARMS[i], *opts) for i in range(12)], cols=2)


def rb_standard_one():
    groups = [
        alarm_bits(3075, "Current", "rb_alarm_sum_current_bit", "ro"),
        alarm_bits(3076, "Unacknowledged", "rb_alarm_sum_unacknowledged_bit", "ro"),
        alarm_bits(3077, "Unreported", "rb_alarm_sum_unreported_bit", "ro"),
        alarm_bits(3078, "Disabled", "rb_alarm_sum_disabled_bit"),
        alarm_bits(3081, "Auto Acknowledged", "rb_act_option_bit"),
        G(3083, "Write Alarm", [F("rb_write_pri"), F("rb_write_alm_unacknowledged", "rw"),
                                F("rb_write_alm_alarm_state", "ro"), F("rb_write_alm_time_stamp", "ro"),
                                F("rb_write_alm_sub_code", "ro"), F("rb_write_alm_value", "ro")]),
        G(7151, "Alarm Sum", [T("alarm_sum_instruction_label")]),
    ]
    return {"name": "RBStandardOne", "id": 9694, "width": 505, "extent": 950, "groups": groups, "columns": 2,
            "comment": "RBStandardOne: the resource block's alarm summary, acknowledge options and write alarm."}


def rb_custom():
    groups = [
        G(None, None, [F("rb_hardware_revision", "ro"), F("rb_software_rev", "ro"), F("rb_compatibility_rev", "ro"),
                       F("rb_output_board_serial_number", "ro"), F("rb_pid_tag", "ro"),
                       F("rb_final_assembly_number", "ro")] +
          [F(f"rb_device_string_entry{i}", "rw") for i in range(1, 9)]),
        G(3083, "Device Options", [C("rb_no_option_enabled_bit", "No Option Enabled", "ro"),
                                   C("rb_Thermocouple_Diagnostic_bit", "Thermocouple Diagnostic", "ro"),
                                   C("rb_Minimum/Maximum_Value_Tracking_bit", "Minimum/Maximum Value Tracking", "ro"),
                                   C("rb_Statistical_Process_Monitoring(SPM)_bit", "Statistical Process Monitoring",
                                     "ro"),
                                   C("rb_lcd_transducer_bit", "LCD Transducer", "ro"),
                                   C("rb_factory_transducer_bit", "Factory Transducer", "ro")]),
    ]
    return {"name": "RBCustom", "id": 9691, "width": 505, "extent": 750, "groups": groups, "columns": 2,
            "comment": "RBCustom: the resource block's revisions, device strings and device option bits."}


def directories(prefix, gids):
    return [G(gids[0], "Transducer Directory", [F(prefix + "transducer_directory", "ro"),
                                                F(prefix + "transducer_type", "ro"), F(prefix + "xd_error", "ro")]),
            G(gids[1], "Collection Directory", [F(prefix + "collection_directory", "ro")])]


def standard_transducer(name, tid, prefix):
    groups = with_ids(expand(common(prefix), prefix, [3074, 3075, 3076, 3077]), [3078, 3079, 3080])
    groups += directories(prefix, [3081, 3082])
    return {"name": name, "id": tid, "width": 505, "extent": 800, "groups": groups, "columns": 2,
            "comment": f"{name}: the block's standard parameters with the transducer and collection directories."}


def primary_value(n):
    """Sensor n's primary value: its type, the value with its unit, and its status."""
    return [F(f"tb1_primary_value_type_{n}", "rw"),
            F(f"tb1_primary_value_{n}_value", "ro", f"unit=tb1_primary_value_range_{n}_units_index_r_{n}"),
            F(f"tb1_primary_value_{n}_status", "ro")]


def primary_value_range(n):
    """Sensor n's primary value range: its ends, units and decimals."""
    return [F(f"tb1_primary_value_range_{n}_{part}_r_{n}", "ro") for part in ("eu_100", "eu_0", "units_index", "decimal")]


def sensor_groups(n, gids, with_lists, type_opts, connection_id):
    """Sensor n's Calibration, Sensor and Calibration Record groups (their ids in that order). With the
    lists, the calibration unit and the sensor connection (control connection_id) are there too."""
    cal = [F(f"tb1_cal_{part}_{n}", "ro") for part in ("point_hi", "point_lo", "min_span")]
    if with_lists:
        cal.append(F(f"tb1_cal_unit_{n}", "rw"))
    snsr = [F(f"tb1_sensor_type_{n}", "ro", *type_opts)]
    if with_lists:
        snsr.append(F(f"tb1_sensor_connection_{n}", f"id={connection_id}"))
    snsr += [F(f"tb1_sensor_range_{n}_{part}_r_{n}", "ro") for part in ("eu_100", "eu_0", "units_index")]
    snsr.append(F(f"tb1_sensor_sn_vis_{n}", "ro"))
    record = [F(f"tb1_sensor_cal_{part}_{n}", "ro") for part in ("method", "loc_vis", "date", "who_vis")]
    return [G(gids[0], f"Calibration {n}", cal), G(gids[1], f"Sensor {n}", snsr),
            G(gids[2], f"Calibration Record {n}", record)]


def tb_standard(name, tid, with_lists):
    p = "tb1_"
    groups = with_ids(expand(common(p), p, [3074, 3075, 3076, 3077]), [3078, 3083, 3084])
    groups += directories(p, [3085, 3092])
    groups.append(G(3093, "Primary Value 1", primary_value(1)))
    groups.append(G(3094, "Primary Value Range 1", primary_value_range(1)))
    groups += sensor_groups(1, (3097, 3123, 3134), with_lists, ("id=4196",), 4199)
    return {"name": name, "id": tid, "width": 505, "extent": 900, "groups": groups, "columns": 2,
            "comment": f"{name}: the sensor transducer block's standard parameters, sensor 1" +
                       ("" if with_lists else " (without the connection and calibration unit lists)") + "."}


def tb_standard_one(name, tid, with_lists):
    groups = [G(3095, "Primary Value 2", primary_value(2) + primary_value_range(2))]
    groups += sensor_groups(2, (3096, 3098, 3099), with_lists, (), 4204)
    groups.append(G(3124, "Sensor 1 Coefficients", [F(f"tb1_sensor_config_1_{c}_coeff", "ro")
                                                    for c in ("r0", "a0", "b0", "c0")]))
    groups.append(G(3125, "Sensor 2 Coefficients", [F(f"tb1_sensor_config_2_{c}_coeff", "ro")
                                                    for c in ("r0", "a0", "b0", "c0")]))
    groups.append(G(3130, "2-Wire Offset and Damping", [F("tb1_user_2w_offset1", "ro"), F("tb1_user_2w_offset2", "ro"),
                                                         F("tb1_primary_value_damping1", "ro"),
                                                         F("tb1_primary_value_damping2", "ro")]))
    sv = [F("tb1_secondary_value", "ro", "unit=tb1_secondary_value_range_units_index_r_1"),
          F("tb1_secondary_value_status", "ro")]
    groups.append(G(3131, "Secondary Value", sv))
    rng = [F("tb1_secondary_value_range_eu_100_r_1", "ro"), F("tb1_secondary_value_range_eu_0_r_1", "ro")]
    if with_lists:
        rng.append(F("tb1_secondary_value_range_units_index_r_1", "ro"))
    groups.append(G(3132, "Secondary Value Range", rng))
    groups.append(G(3133, "Differential Configuration", [F("tb1_differential_calc", "ro"),
                                                          F("tb1_differential_damping", "ro"),
                                                          F("tb1_differential_config_range_eu_100_r_1", "ro"),
                                                          F("tb1_differential_config_range_eu_0_r_1", "ro")]))
    groups.append(G(3135, "Differential Value", [F("tb1_differential_temperature_value", "ro",
                                                    "unit=tb1_differential_config_range_units_index_r_1"),
                                                  F("tb1_differential_temperature_status", "ro")]))
    groups.append(G(7152, "Drift Alert", [F("tb1_drift_alert", "ro"), F("tb1_drift_alert_thresh", "ro"),
                                          F("tb1_drift_alert_damping", "ro")]))
    return {"name": name, "id": tid, "width": 505, "extent": 900, "groups": groups, "columns": 2,
            "comment": f"{name}: the sensor transducer block's standard parameters, sensor 2 and differential" +
                       ("" if with_lists else " (without the connection, calibration unit and range unit lists)") + "."}


def tb_custom():
    st = [("sensor1_open_bit", "Sensor 1 Open"), ("sensor1_shorted_bit", "Sensor 1 Shorted"),
          ("sensor1_out_of_operating_range_bit", "Sensor 1 Out of Range"),
          ("sensor1_beyond_operating_limits_bit", "Sensor 1 Off Limits"), ("sensor1_degraded", "Sensor 1 Degraded"),
          ("sensor2_open_bit", "Sensor 2 Open"), ("sensor2_shorted_bit", "Sensor 2 Shorted"),
          ("sensor2_out_of_operating_range_bit", "Sensor 2 Out of Range"),
          ("sensor2_beyond_operating_limits_bit", "Sensor 2 Off Limits"),
          ("sensor2_degraded_bit", "Sensor 2 Degraded")]
    body = [("body_temp_out_of_range_bit", "Body Temp Range"),
            ("body_temp_beyond_limits_bit", "Body Temp Limits"), ("reference_error_bit", "Reference Error"),
            ("asic_error_bit", "ASIC Error"), ("calibration_error_bit", "Calibration Error"),
            ("sensor_drift_bit", "Sensor Drift"), ("hot_backup_bit", "Hot Backup Active"),
            ("Invalid_Config_bit", "Invalid Configuration")]
    tc = lambda n: [C(f"tb1_snsr{n}_{b}_bit", b.replace("_", " ")) for b in
                    ("Enabled", "Learning", "Licensed", "Threshold_Exceeded")]
    # The thermocouple resistance check of a sensor: its switch, state, measured and baseline values.
    tcr = lambda n: [F(f"tb1_tc_resistance_snsr{n}_{p}", "ro", "key=" + k) for p, k in
                     (("active", "tc_check_active_label"), ("tc_status", "tc_check_status_label"),
                      ("tc_resistance", "tc_loop_resistance_label"), ("trigger", "tc_trigger_label"),
                      ("trigger_level", "Trigger_Level_label"), ("baseline_value", "tc_baseline_label"))]
    mm = lambda suffix, ts: [F(f"tb1_float_min_{suffix}", "ro"), F(f"tb1_minTimestamp{ts}", "ro"),
                             F(f"tb1_float_max_{suffix}", "ro"), F(f"tb1_maxTimestamp{ts}", "ro")]
    groups = [
        G(3081, "Sensor Status", [C("tb1_" + i, t, "ro") for i, t in st], cols=2),
        G(3082, "Electronics Status", [C("tb1_" + i, t, "ro") for i, t in body], cols=2),
        G(3083, "Thermocouple Resistance Sensor 1", [C(c[1], c[2], "ro") for c in tc(1)] + tcr(1)),
        G(3107, "Thermocouple Resistance Sensor 2", [C(c[1], c[2], "ro") for c in tc(2)] + tcr(2)),
        G(3108, "Min/Max Tracking", [F("tb1_minmax_track_enable", "ro"), F("tb1_minmax_track_reset", "ro")]),
        G(3115, "Sensor 1 Min/Max", mm("1", "1")),
        G(3125, "Sensor 2 Min/Max", mm("2", "2")),
        G(3126, "Differential Min/Max", mm("diff", "diff")),
        G(3127, "Terminal Min/Max", mm("sv", "sv")),
        G(3128, "Options", [F("tb1_default_sensor", "ro"), F("tb1_calibrator_mode"), F("tb1_open_snsr_holdoff"),
                            F("tb1_asic_rejection", "ro"), F("tb1_transient_filter"), F("tb1_feature_enable", "ro"),
                            F("tb1_units_index_r", "ro"), F("tb1_float_contained_r", "ro"),
                            F("tb1_sensr_detailed_status", "ro")]),
        G(3136, "Sensor Limits", [F("tb1_float_Sensor1_Upper", "ro"), F("tb1_float_Sensor1_Lower", "ro"),
                                  F("tb1_float_Sensor2_Upper", "ro"), F("tb1_float_Sensor2_Lower", "ro"),
                                  F("tb1_float_Diff_upper", "ro"), F("tb1_float_Diff_lower", "ro"),
                                  F("tb1_sv_upper", "ro"), F("tb1_sv_lower", "ro")]),
    ]
    return {"name": "TBCustom", "id": 9689, "width": 505, "extent": 900, "groups": groups, "columns": 2,
            "comment": "TBCustom: the sensor transducer block's manufacturer parameters (detailed status, "
                       "thermocouple resistance, min/max tracking, options)."}


def display_lines(combo_ids):
    groups = []
    for n, (gid, cid) in enumerate(zip([7057, 7072, 7080, 7088], combo_ids), start=1):
        groups.append(G(gid, f"Display Parameter {n}", [
            F(f"tb2_blk_type_{n}", "rw", "key=blk_type_label"), F(f"tb2_blk_tag_{n}", "rw", "key=blk_tag_label"),
            F(f"tb2_param_index_{n}", "rw", "kind=combo2", f"id={cid}", "key=param_index_label"),
            F(f"tb2_custom_tag_{n}", "rw", "key=custom_tag_label"),
            F(f"tb2_units_type_{n}", "rw", "key=units_type_label"),
            F(f"tb2_custom_units_{n}", "rw", "key=custom_units_label")]))
    groups.append(G(7101, "Display Parameter Select",
                    [C(f"tb2_display_param_sel_{n}", f"Display_Parameter_{n}_label") for n in range(1, 5)], cols=2))
    return groups


def lcd_custom(name, tid, extent):
    return {"name": name, "id": tid, "width": 505, "extent": extent, "groups": display_lines([7060, 7066, 7074, 7082]),
            "columns": 2,
            "comment": f"{name}: the four display lines of the local display (block type, tag, parameter, "
                       "custom tag and units), each parameter list following its block type."}


def adb_custom():
    groups = [G(3081, "Statistical Process Monitoring", [
        F("tb3_adb_status", "ro"), F("tb3_diag_evt_unacknowledged", "rw"), F("tb3_diag_evt_alarm_state", "ro"),
        F("tb3_diag_evt_time_stamp", "ro"), F("tb3_diag_evt_sub_code", "ro", "key=block_alm_sub_code_label"), F("tb3_diag_evt_value", "ro"),
        F("tb3_spm_active"), F("tb3_spm_monitoring_cycle", "after=min_label"), F("tb3_spm_bypass_verification")])]
    return {"name": "ADBCustom", "id": 9662, "width": 505, "extent": 361, "groups": groups, "columns": 1,
            "comment": "ADBCustom: the diagnostics block's status, diagnostics event and monitoring switches."}


# ---- dependent-choice screens ----

SPM_STATUS = ["Inactive", "Learning", "Verifying", "No Detections", "Mean Change Detected", "High Variation Detected",
              "Low Dynamics Detected", "Not Licensed"]


def configure_monitor(n, gids, cid):
    s = f"tb3_spm{n}_"
    groups = [
        G(gids[0], "Configuration", [
            F(s + "block_tag", "rw", "key=tb3_spm1_block_tag_label"),
            F(s + "block_type", "rw", "key=tb3_spm1_block_type_label"),
            F(s + "param_index", "rw", "kind=combo2", f"id={cid}", "key=tb3_spm1_param_index_label"),
            F(s + "user_command", "rw", "key=tb3_spm1_user_command_label")]),
        G(gids[1], "Status", [C(f"{s}status_{i}", SPM_STATUS[i], "ro") for i in range(8)], cols=2),
        G(gids[2], "Thresholds (%)", [
            F(s + "mean_lim", "rw", "key=tb3_spm1_mean_lim_label", "after=per_label"),
            F(s + "high_variation_lim", "rw", "key=tb3_spm1_high_variation_lim_label", "after=per_label"),
            F(s + "low_dynamics_lim", "rw", "key=tb3_spm1_low_dynamics_lim_label", "after=per_label"),
            T("Low_Dynamics_Neg_label")]),
    ]
    return {"name": f"ConfigureMonitor{n}", "id": 9642 + n, "width": 505, "extent": 361, "groups": groups,
            "columns": 1, "comment": f"ConfigureMonitor{n}: the set-up of statistical process monitor {n}; "
                                     "its parameter list follows the monitored block's type."}


def spm_channel(n, cid):
    s = f"tb3_spm{n}_"
    groups = [
        G(None, None, [F(s + "block_type", "rw"), F(s + "block_tag", "rw"),
                       F(s + "param_index", "rw", "kind=combo2", f"id={cid}"), F(s + "timestamp", "ro"),
                       F(s + "user_command", "rw")]),
        G(7008, "Status", [C(f"{s}status_{i}", SPM_STATUS[i], "ro") for i in range(8)], cols=1),
        G(7075, f"SPM {n} Mean", [F(s + "mean", "ro"), F(s + "baseline_mean", "ro"), F(s + "mean_change", "ro"),
                                  F(s + "mean_lim", "rw")]),
        G(7076, f"SPM {n} Standard Deviation", [F(s + "stdev", "ro"), F(s + "baseline_stdev", "ro"),
                                                F(s + "stdev_change", "ro"), F(s + "high_variation_lim", "rw"),
                                                F(s + "low_dynamics_lim", "rw")]),
    ]
    return {"name": f"SPMChannel{n}", "id": 9649 + n, "width": 505, "extent": 361, "groups": groups, "columns": 2,
            "comment": f"SPMChannel{n}: statistical process monitor {n}, its values, limits and status; its "
                       "parameter list follows the monitored block's type."}


def sensor_screen(name, tid, n, page):
    s = str(n)
    setup = [F(f"tb1_sensor_type_{s}", "ro", "id=8144", "suffix=_desc"),
             F(f"tb1_sensor_connection_{s}", "id=8145", "suffix=_desc"),
             F(f"tb1_sensor_sn_vis_{s}", "ro", "suffix=_desc"),
             F(f"tb1_primary_value_damping{s}", "suffix=_desc")]
    if page:
        setup.append(F(f"tb1_user_2w_offset{s}", "ro", "suffix=_desc"))
    groups = [
        G(7126, "Setup", setup),
        G(7127, "Sensor Limits", [F(f"tb1_primary_value_range_{s}_eu_100_r_{s}", "ro", "suffix=_desc",
                                    f"unit=tb1_primary_value_range_{s}_units_index_r_{s}"),
                                  F(f"tb1_primary_value_range_{s}_eu_0_r_{s}", "ro", "suffix=_desc",
                                    f"unit=tb1_primary_value_range_{s}_units_index_r_{s}")]),
        G(7128, "Transmitter Sensor Matching", [F(f"tb1_sensor_config_{s}_{c}_coeff", "ro", "suffix=_desc")
                                                for c in ("r0", "a0", "b0", "c0")]),
        G(7129, "Measurement", [F(f"tb1_primary_value_{s}_value", "ro", "suffix=_desc",
                                  f"unit=tb1_primary_value_range_{s}_units_index_r_{s}"),
                                P(f"imgPV{s}Status", label=f"sensor{s}_status_label"),
                                P("VarnP_TB1_STATUS", 46, 0, label="tb1_block_status_label")]),
        # The variables' page shows live values only, in gauges that have no mark for a value
        # never read: its launch is for online use (data mode 0), disabled offline.
        G(None, None, [T("instruction_label"), L("View_All_Variables_help", 38, 1, 0)]),
    ]
    return {"name": name, "id": tid, "width": 505, "extent": 361, "groups": groups, "columns": 2,
            "comment": f"{name}: sensor {n}'s set-up, limits, coefficients and measured value; its connection "
                       "list follows both sensor types. Usable only while the block is out of service."}


def sensor_info(name, tid, n, type_id):
    s = str(n)
    if n == 1:
        lo, hi, units = ("tb1_primary_value_range_1_eu_0_r_1", "tb1_primary_value_range_1_eu_100_r_1",
                         "tb1_primary_value_range_1_units_index_r_1")
    else:
        lo, hi, units = ("tb1_sensor_range_2_eu_0_r_2", "tb1_sensor_range_2_eu_100_r_2",
                         "tb1_sensor_range_2_units_index_r_2")
    pv_unit = f"tb1_primary_value_range_{s}_units_index_r_{s}"
    groups = [
        G(None, None, [F(f"tb1_sensor_type_{s}", f"id={type_id}", "suffix=_desc"),
                       F(f"tb1_sensor_connection_{s}", "id=8145", "suffix=_desc"),
                       F(f"tb1_primary_value_{s}_value", "ro", "suffix=_desc", f"unit={pv_unit}"),
                       P(f"imgPV{s}Status", label=f"sensor{s}_status_label")]),
        G(7120, f"Sensor {n} Limits", [F(lo, "ro", "suffix=_desc", f"unit={units}"),
                                       F(hi, "ro", "suffix=_desc", f"unit={units}")]),
    ]
    return {"name": name, "id": tid, "width": 505, "extent": 361, "groups": groups, "columns": 1,
            "comment": f"{name}: sensor {n}'s type, connection, value and limits; its connection list follows "
                       "its own sensor type."}


def invalid_config():
    # The texts beside sensor 2's coefficients carry the suffix 1: the
    # post-processor that shows a group finds each text by its own key.
    coeff = lambda n: [F(f"tb1_sensor_config_{n}_{c}_coeff", "hidden",
                         "key=" + k + ("" if n == 1 else "1")) for c, k in
                       (("r0", "R0_Value_Label"), ("a0", "A0_Value_Label"), ("b0", "B0_Value_Label"),
                        ("c0", "C0_Value_Label"))]
    groups = [
        G(7121, "Sensor 1 Setup", [F("tb1_sensor_type_1", "id=4202", "suffix=_desc"),
                                   F("tb1_sensor_connection_1", "id=8145", "suffix=_desc")]),
        G(7122, "Sensor 2 Setup", [F("tb1_sensor_type_2", "id=4201", "suffix=_desc"),
                                   F("tb1_sensor_connection_2", "id=8146", "suffix=_desc")]),
        G(7103, "Transmitter-Sensor Matching (CVD)", [T("Sensor1_Callendar-Van_Dusen_label", "hidden")] + coeff(1)),
        G(7104, "Transmitter-Sensor Matching (CVD)", [T("Sensor2_Callendar-Van_Dusen_label", "hidden")] + coeff(2)),
    ]
    return {"name": "InvalidConfig", "id": 9701, "width": 505, "extent": 361, "groups": groups, "columns": 2,
            "comment": "InvalidConfig: the sensor types and connections of an invalid configuration, usable "
                       "while the block is out of service; the coefficient boxes start hidden."}


def display():
    return {"name": "Display", "id": 9648, "width": 505, "extent": 361, "groups": display_lines([7060, 7066, 7074, 7082]),
            "columns": 3,
            "comment": "Display: the four display lines of the local display; each parameter list follows its "
                       "block type."}


def all_screens():
    screens = [
        characteristics("RBCharacteristics", 9686, "rb_"),
        characteristics("TBCharacteristics", 9690, "tb1_"),
        characteristics("LCDCharacteristics", 9665, "tb2_"),
        characteristics("ADBCharacteristics", 9660, "tb3_"),
        rb_standard(), rb_standard_one(), rb_custom(),
        tb_standard("TBStandard", 9696, True), tb_standard("TBStandard1", 9740, False),
        tb_standard_one("TBStandardOne", 9697, True), tb_standard_one("TBStandardOne1", 9741, False),
        tb_custom(),
        standard_transducer("LCDStandard", 9663, "tb2_"), lcd_custom("LCDCustom", 9664, 900),
        standard_transducer("ADBStandard", 9661, "tb3_"), adb_custom(),
    ]
    dependent = [configure_monitor(1, (7007, 7008, 7009), 8146), configure_monitor(2, (7074, 7072, 7073), 7124),
                 configure_monitor(3, (7068, 7070, 7069), 7030), configure_monitor(4, (7065, 7067, 7066), 7033)]
    dependent += [spm_channel(1, 8146), spm_channel(2, 7124), spm_channel(3, 7030), spm_channel(4, 7033)]
    dependent += [display(),
                  sensor_screen("Sensor1", 9615, 1, False), sensor_screen("Sensor1Page", 9666, 1, True),
                  sensor_screen("Sensor2", 9669, 2, False), sensor_screen("Sensor2Page", 9668, 2, True),
                  sensor_info("Sensor1Info", 9699, 1, 8144), sensor_info("Sensor2Info", 9700, 2, 4201),
                  invalid_config()]
    return screens, dependent


# ---- the English texts of the keys ----

WORDS = {
    "st": "Static", "rev": "Revision", "revis": "Revision", "desc": "Description", "blk": "Block", "alm": "Alarm",
    "evt": "Event", "dd": "DD", "fb": "FB", "num": "Number", "params": "Parameters", "nv": "Non-Volatile",
    "fstate": "Fault State", "clr": "Clear", "rcas": "RCas", "rout": "ROut", "lim": "Limit", "pri": "Priority",
    "xd": "Transducer", "sv": "Terminal", "diff": "Differential", "minmax": "Min/Max", "pid": "PID",
    "manufac": "Manufacturer", "id": "ID", "dev": "Device", "asic": "ASIC", "spm": "SPM", "cal": "Calibration",
    "sn": "Serial", "coeff": "Coefficient", "config": "Configuration", "calc": "Calculation", "adb": "ADB",
    "diag": "Diagnostics", "stdev": "Standard Deviation", "fstate_": "Fault State", "rs": "Resource",
    "snsr": "Sensor", "holdoff": "Hold-Off", "sub": "Sub", "thresh": "Threshold", "eu": "EU", "t": "Time",
    "itk": "ITK", "tb": "TB", "pv": "PV", "lcd": "LCD", "r0": "R0", "a0": "A", "b0": "B", "c0": "C",
}

TEXTS = {
    "tc_check_active_label": "Check Active", "tc_check_status_label": "Check Status",
    "tc_loop_resistance_label": "Loop Resistance (Ohms)", "tc_trigger_label": "Trigger",
    "tc_baseline_label": "Baseline Resistance (Ohms)", "units_index_r_label": "Hot Backup Units",
    "float_contained_r_label": "Hot Backup Value", "sensr_detailed_status_label": "Detailed Status",
    "sv_upper_label": "Terminal Upper Limit", "sv_lower_label": "Terminal Lower Limit",
    "float_Diff_upper_label": "Differential Upper Limit", "float_Diff_lower_label": "Differential Lower Limit",
    "primary_value_range_2_decimal_r_2_label": "PV Range 2 Decimals",
    "sensor_range_2_units_index_r_2_label": "Sensor Range 2 Units",
    "Sensor1_Callendar-Van_Dusen_label": "Sensor 1 Callendar-Van Dusen coefficients",
    "Sensor2_Callendar-Van_Dusen_label": "Sensor 2 Callendar-Van Dusen coefficients",
    "alarm_sum_instruction_label": "Alarms of the block: current, unacknowledged, unreported and disabled.",
    "min_cycle_t_label": "Minimum Cycle Time", "nv_cycle_t_label": "Non-Volatile Cycle Time",
    "free_space_label": "Free Space (%)", "free_time_label": "Free Time (%)",
    "shed_rcas_label": "Shed Remote Cascade", "shed_rout_label": "Shed Remote Out",
    "max_notify_label": "Maximum Notify", "lim_notify_label": "Notify Limit", "confirm_time_label": "Confirm Time",
    "set_fstate_label": "Set Fault State", "clr_fstate_label": "Clear Fault State",
    "rs_state_label": "Resource State", "dd_resource_label": "DD Resource", "manufac_id_label": "Manufacturer ID",
    "dev_type_label": "Device Type", "dev_rev_label": "Device Revision", "xd_error_label": "Transducer Error",
    "st_rev_label": "Static Revision", "tag_desc_label": "Tag Description", "pid_tag_label": "PID Tag",
    "primary_value_1_value_label": "Sensor 1 Value", "primary_value_2_value_label": "Sensor 2 Value",
    "primary_value_1_value_desc": "Sensor 1 Value", "primary_value_2_value_desc": "Sensor 2 Value",
    "primary_value_1_status_label": "Sensor 1 Status", "primary_value_2_status_label": "Sensor 2 Status",
    "primary_value_type_1_label": "Primary Value Type", "primary_value_type_2_label": "Primary Value Type",
    "secondary_value_label": "Terminal Temperature", "secondary_value_status_label": "Terminal Temperature Status",
    "differential_temperature_value_label": "Differential Temperature",
    "differential_temperature_status_label": "Differential Status",
    "differential_calc_label": "Differential Calculation", "differential_damping_label": "Differential Damping (s)",
    "drift_alert_label": "Drift Alert", "drift_alert_thresh_label": "Drift Alert Threshold",
    "drift_alert_damping_label": "Drift Alert Damping (s)", "units_type_label": "Units Type",
    "blk_type_label": "Block Type", "blk_tag_label": "Block Tag", "param_index_label": "Parameter",
    "custom_tag_label": "Custom Tag", "custom_units_label": "Custom Units",
    "minmax_track_enable_label": "Min/Max Tracking", "minmax_track_reset_label": "Min/Max Reset",
    "default_sensor_label": "Default Sensor", "feature_enable_label": "Hot Backup",
    "calibrator_mode_label": "Active Calibrator Mode", "open_snsr_holdoff_label": "Open Sensor Hold-Off",
    "transient_filter_label": "Transient Filter", "asic_rejection_label": "AC Power Filter",
    "spm_active_label": "SPM Active", "spm_monitoring_cycle_label": "Monitoring Cycle (min)",
    "spm_bypass_verification_label": "Bypass Verification", "adb_status_label": "Block Status",
    "spm_block_tag_label": "Block Tag", "spm_block_type_label": "Block Type", "spm_param_index_label": "Parameter",
    "spm_user_command_label": "User Command", "spm_timestamp_label": "Time Stamp", "spm_mean_label": "Mean",
    "spm_baseline_mean_label": "Baseline Mean", "spm_mean_change_label": "Mean Change (%)",
    "spm_mean_lim_label": "Mean Limit (%)", "spm_stdev_label": "Standard Deviation",
    "spm_baseline_stdev_label": "Baseline Standard Deviation",
    "spm_stdev_change_label": "Standard Deviation Change (%)",
    "spm_high_variation_lim_label": "High Variation Limit (%)", "spm_low_dynamics_lim_label": "Low Dynamics Limit (%)",
    "output_board_serial_number_label": "Output Board Serial Number",
    "final_assembly_number_label": "Final Assembly Number", "software_rev_label": "Software Revision",
    "hardware_revision_label": "Hardware Revision", "compatibility_rev_label": "Compatibility Revision",
    "write_pri_label": "Write Priority", "write_lock_label": "Write Lock", "test_boolean_label": "Boolean",
    "test_integer8_label": "Integer8", "test_integer16_label": "Integer16", "test_integer32_label": "Integer32",
    "test_unsigned8_label": "Unsigned8", "test_unsigned16_label": "Unsigned16", "test_unsigned32_label": "Unsigned32",
    "test_float_label": "Float", "test_visible_string_label": "Visible String",
    "test_octet_string_label": "Octet String", "test_date_label": "Date (mm/dd/yy hh:mm:ss)",
    "test_time_label": "Time of Day (mm/dd/yy hh:mm:ss)", "test_time_diff_label": "Time Difference",
    "test_bitstring_label": "Bit String", "test_dll_time_label": "Time Value (mm/dd/yy hh:mm:ss)",
    "next_fb_to_execute_label": "Next FB to Execute", "num_of_params_label": "Number of Parameters",
    "number_view_3_label": "Number of View 3", "number_view_4_label": "Number of View 4",
}


def phrase(key):
    """A readable English text for a key that has no entry of its own in TEXTS."""
    if key in TEXTS:
        return TEXTS[key]
    base = re.sub(r"_(label|desc)$", "", key)
    base = re.sub(r"_r_\d$", "", base)
    base = base.replace("eu_100", "upper range").replace("eu_0", "lower range")
    base = base.replace("units_index", "units").replace("sn_vis", "serial number").replace("loc_vis", "location")
    base = base.replace("who_vis", "person").replace("2w_offset", "2-wire offset ")
    base = re.sub(r"(min|max)Timestamp", lambda m: m.group(1) + " time stamp ", base)
    base = base.replace("float_min", "minimum").replace("float_max", "maximum")
    words = []
    for w in re.split(r"[_ ]+", base):
        if not w:
            continue
        words.append(WORDS.get(w.lower(), w[:1].upper() + w[1:]))
    text = " ".join(words)
    text = re.sub(r"\b(Sensor|Configuration|Range|Value|Point Hi|Point Lo|Unit|Method|Damping|Span|Offset)" +
                  r" ?(\d)\b", lambda m: m.group(1) + " " + m.group(2), text)
    text = text.replace("Point Hi", "Upper Point").replace("Point Lo", "Lower Point")
    return text


# ---- layout ----

ROW = 15          # dialog units per field row
CHECK_ROW = 12    # per check-box row
GROUP_TOP = 12    # caption band of a group box
GROUP_BOTTOM = 6
MARGIN = 8
GAP = 6
SCROLL_BAR = 12   # the page's vertical scroll bar (17 pixels) stays clear of the controls
MIN_HEIGHT = 361  # the height of a screen: a shorter page would shrink its sheet
DROP_BUTTON = 36  # units a drop-down list needs beside its text (its button, the status mark, borders)
FIELD_EDGES = 18  # units a text box needs beside its text (the status mark, borders)
CHECK_EDGES = 32  # units a check box needs beside its caption (the status mark, the box)
# Fields that show a date and time, and the widest such value.
TIME_STAMP = re.compile(r"time_stamp|Timestamp|test_date|test_time$|dll_time|cal_date")
TIME_VALUE = "01/01/1972 00:00:00"


def extent(w, h):
    """HIMETRIC extent of a control of w x h dialog units."""
    return round(w * 6 / 4 * 2540 / 96), round(h * 13 / 8 * 2540 / 96)


class Ids:
    def __init__(self, reserved):
        self.reserved = set(reserved)
        self.next = 1001

    def take(self):
        while self.next in self.reserved:
            self.next += 1
        self.reserved.add(self.next)
        self.next += 1
        return self.next - 1


def opt(opts, name):
    for o in opts:
        if o == name:
            return True
        if o.startswith(name + "="):
            return o.split("=", 1)[1]
    return None


def text_lines(key, w):
    """Lines a static text of `key` takes in a row w units wide (estimated)."""
    return max(1, -(-text_units(shown_text(key)) // max(w, 1)))


def row_height(row, w, label_w=None):
    if row[0] == "field" and field_layout(row, w, label_w)[2]:
        return 2 * ROW
    if row[0] == "text":
        return max(ROW, 12 + (text_lines(row[1], w) - 1) * 9 + 3)
    return ROW


def check_columns(g, w):
    """The columns of a check-box group w units wide: fewer than asked when a caption would not fit."""
    cols = g["cols"]
    captions = []
    for r in g["rows"]:
        if r[0] == "check":
            captions += [r[2], STRING_TEXTS.get(ITEMS[r[1]].get("label") or "", "")]
    widest = max((text_units(c) for c in captions), default=0)
    while cols > 1 and w // cols - 2 < widest + CHECK_EDGES:
        cols -= 1
    return cols


def group_height(g, w):
    """Height of a group whose rows are w units wide."""
    if g["cols"] > 1 or all(r[0] == "check" for r in g["rows"]):
        n = (len(g["rows"]) + g["cols"] - 1) // g["cols"]
        body = n * CHECK_ROW
    else:
        label_w = g.get("label_w") or label_width(g["rows"], w)
        body = sum(row_height(r, w, label_w) for r in g["rows"])
    top = GROUP_TOP if g["caption"] else 2
    return top + body + GROUP_BOTTOM


def control(lines, kind, cid, x, y, w, h, props, styles=""):
    ex, ey = extent(w, h)
    lines.append(f'  activex {cid} "{CLSID[kind]}" {x} {y} {w} {h}{(" " + styles) if styles else ""}')
    lines.append(f'    property _extentx "{ex}"')
    lines.append(f'    property _extenty "{ey}"')
    for k, v in props:
        lines.append(f'    property {k} "{v}"')


def field_key(row):
    _, item, opts = row
    return opt(opts, "key") or label_key(item, opt(opts, "suffix") or "_label")


def label_width(rows, w):
    """The label width of the field rows of one group: what the widest label needs
    (at least 46 % of the row, at most 62 %), so that the fields beside them line up."""
    need = max((text_units(shown_text(field_key(r))) for r in rows if r[0] == "field"), default=0)
    return min(max(int(w * 0.46), need), int(w * 0.62))


def field_layout(row, w, label_w=None):
    """(label width, field width, wide) of a field row in a column w units wide.

    The label takes the group's label width (or, alone, what its own text
    needs); a drop-down list whose longest choice does not fit beside its
    label goes on a row of its own below the label (wide)."""
    _, item, opts = row
    extra = 34 if (opt(opts, "unit") or opt(opts, "after")) else 0
    if label_w is None:
        label_w = label_width([row], w)
    field_w = w - label_w - 4 - extra
    choice = widest_choice(item)
    if choice and choice + DROP_BUTTON > field_w:
        return w, w - extra, True
    if TIME_STAMP.search(item) and text_units(TIME_VALUE) + FIELD_EDGES > field_w:
        return w, w - extra, True
    return label_w, field_w, False


def emit_field(lines, ids, row, x, y, w, keys, label_w=None):
    _, item, opts = row
    if item not in ITEMS:
        raise SystemExit(f"unknown item {item}")
    hidden = bool(opt(opts, "hidden"))
    style = "NOT WS_VISIBLE" if hidden else ""
    key = opt(opts, "key") or label_key(item, opt(opts, "suffix") or "_label")
    keys.add(key)
    label_w, field_w, wide = field_layout(row, w, label_w)
    unit = opt(opts, "unit")
    after = opt(opts, "after")
    hid = ids.take()
    props = [("idtmcontrol_name", key), ("backcolor", "-2147483633")]
    if hidden:
        props.append(("idtmcontrol_visible", "0"))
    control(lines, "label", hid, x, y + 2, label_w, 10, props, style)
    cid = int(opt(opts, "id") or ids.take())
    ro = bool(opt(opts, "ro")) or (not opt(opts, "rw") and not writable(item))
    kind = opt(opts, "kind")
    if kind in ("text", "freetext") or kind is None and not enumerated(item):
        ctl = "text"
    elif kind == "combo2":
        ctl = "combo2"
    else:
        ctl = "combo"
    props = [("idtmdatacontrol_name", item), ("idtmdatacontrol_value", "")]
    if ro:
        props += [("idtmdatacontrol_access", "0"), ("idtmcontrol_enable", "0")]
    if hidden:
        props.append(("idtmcontrol_visible", "0"))
    if ctl == "text":
        props += [("texttype", "3" if kind == "freetext" or ITEMS[item].get("type") == "String" else "0")]
        if ITEMS[item].get("type") != "String" and kind != "freetext":
            props.append(("alignment", "1"))
    fx, fy = (x, y + ROW) if wide else (x + label_w + 4, y)
    control(lines, ctl, cid, fx, fy, field_w, 12, props, ("WS_TABSTOP" + (" | " + style if style else "")))
    if unit:
        control(lines, "value", ids.take(), fx + field_w + 3, fy + 2, 31, 10,
                [("idtmdatacontrol_name", unit), ("idtmdatacontrol_value", ""), ("idtmdatacontrol_access", "0"),
                 ("idtmdatacontrol_cansubscribe", "0"), ("forecolor", "-2147483630")], style)
    if after:
        keys.add(after)
        control(lines, "label", ids.take(), fx + field_w + 3, fy + 2, 31, 10,
                [("idtmcontrol_name", after), ("backcolor", "-2147483633")], style)


def emit_rows(lines, ids, g, x, y, w, keys):
    """The rows of a group; the field rows' label width is the group's own
    (or, for the untitled groups of a screen, one width for all of them)."""
    rows = g["rows"]
    if g["cols"] > 1 or all(r[0] == "check" for r in rows):
        cols = g["cols"]
        cw = w // cols
        n = (len(rows) + cols - 1) // cols
        for i, r in enumerate(rows):
            col, line = divmod(i, n)
            emit_check(lines, ids, r, x + col * cw, y + line * CHECK_ROW, cw - 2)
        return
    label_w = g.get("label_w") or label_width(rows, w)
    for r in rows:
        kind = r[0]
        if kind == "field":
            emit_field(lines, ids, r, x, y, w, keys, label_w)
        elif kind == "check":
            emit_check(lines, ids, r, x, y, w)
        elif kind == "text":
            keys.add(r[1])
            hidden = bool(opt(r[2], "hidden"))
            props = [("idtmcontrol_name", r[1]), ("backcolor", "-2147483633")]
            if hidden:
                props.append(("idtmcontrol_visible", "0"))
            control(lines, "label", ids.take(), x, y + 1, w, 12 + (text_lines(r[1], w) - 1) * 9, props,
                    "NOT WS_VISIBLE" if hidden else "")
        elif kind == "picture":
            _, item, function, launch, popup, label = r
            props = [("idtmdatacontrol_name", item)]
            if function:
                props += [("idtmcontrol_functionid", str(function)), ("idtmcontrol_launchtype", str(launch))]
            if popup:
                props.append(("idtmcontrol_openpopup", "-1"))
            control(lines, "picture", ids.take(), x, y, 14, 13, props)
            if label:
                keys.add(label)
                control(lines, "label", ids.take(), x + 18, y + 2, w - 18, 10,
                        [("idtmcontrol_name", label), ("backcolor", "-2147483633")])
        elif kind == "launch":
            _, caption, function, launch, datamode, tooltip = r
            keys.add(caption)
            props = [("idtmcontrol_name", caption), ("idtmcontrol_caption", caption),
                     ("idtmcontrol_functionid", str(function)), ("idtmcontrol_launchtype", str(launch))]
            if datamode != 2:
                props.append(("idtmcontrol_datamode", str(datamode)))
            control(lines, "launch", ids.take(), x, y, min(w, 120), 13, props, "WS_TABSTOP")
        y += row_height(r, w, label_w)


CHECK_CAPTIONS = {}


def emit_check(lines, ids, r, x, y, w):
    _, item, caption, opts = r
    CHECK_CAPTIONS[ITEMS[item].get("label")] = caption
    if item not in ITEMS:
        raise SystemExit(f"unknown item {item}")
    ro = bool(opt(opts, "ro")) or not writable(item)
    props = [("idtmdatacontrol_name", item), ("idtmdatacontrol_value", "0"), ("idtmdatacontrolcaption_text", caption),
             ("forecolor", "-2147483630")]
    if ro:
        props += [("idtmdatacontrol_access", "0"), ("idtmcontrol_enable", "0")]
    control(lines, "check", ids.take(), x, y, w, 10, props, "WS_TABSTOP")


def balanced_cuts(heights, columns):
    """Where to cut a sequence of heights into `columns` runs so that the tallest run is least."""
    best = None
    n = len(heights)

    def runs(start, left):
        if left == 1:
            return sum(heights[start:]), []
        result = None
        for cut in range(start + 1, n - left + 2):
            rest, cuts = runs(cut, left - 1)
            tallest = max(sum(heights[start:cut]), rest)
            if result is None or tallest < result[0]:
                result = (tallest, [cut] + cuts)
        return result

    best = runs(0, columns)
    return best[1]


def render(screen, keys):
    groups = screen["groups"]
    ncols = screen["columns"]
    width = screen["width"]
    colw = (width - MARGIN * 2 - SCROLL_BAR - GAP * (ncols - 1)) // ncols
    reserved = {g["id"] for g in groups if g["id"]}
    for g in groups:
        for r in g["rows"]:
            if r[0] == "field" and opt(r[2], "id"):
                reserved.add(int(opt(r[2], "id")))
    ids = Ids(reserved)
    for g in groups:
        g["cols"] = check_columns(g, colw - 12)
    # The untitled groups stand one under another in a column: their fields line up.
    untitled = [r for g in groups if not g["caption"] for r in g["rows"]]
    for g in groups:
        if not g["caption"]:
            g["label_w"] = label_width(untitled, colw - 12)
    heights = [MARGIN] * ncols
    placed = []
    if screen.get("balanced"):
        # The groups in reading order, cut into columns of the least height.
        hs = [group_height(g, colw - 12) + GAP for g in groups]
        cuts = balanced_cuts(hs, ncols)
        for col, (a, b) in enumerate(zip([0] + cuts, cuts + [len(groups)])):
            for g, h in zip(groups[a:b], hs[a:b]):
                placed.append((g, MARGIN + col * (colw + GAP), heights[col], h - GAP))
                heights[col] += h
    for g in groups if not screen.get("balanced") else []:
        col = min(range(ncols), key=lambda c: heights[c])
        y = heights[col]
        h = group_height(g, colw - 12)
        placed.append((g, MARGIN + col * (colw + GAP), y, h))
        heights[col] = y + h + GAP
    # The window is a page tall; on a screen with a content extent of its own
    # the content below scrolls into view. A screen without one must fit.
    content = max(heights) + MARGIN - GAP
    if screen["extent"] <= MIN_HEIGHT and content > MIN_HEIGHT:
        raise SystemExit(f"{screen['name']}: content {round(content * 13 / 8)} px does not fit its page")
    height = MIN_HEIGHT
    lines = [f"# {screen['comment']}",
             f"dialog {screen['id']} \"Dialog\" 0 0 {width} {height}",
             "  style 0x80C800C8",
             '  font 8 "MS Shell Dlg"']
    for g, x, y, h in placed:
        if g["caption"]:
            lines.append(f'  groupbox {g["id"] or ids.take()} "{g["caption"]}" {x} {y} {colw} {h}')
        top = y + (GROUP_TOP if g["caption"] else 2)
        emit_rows(lines, ids, g, x + 6, top, colw - 12, keys)
    lines.append("end")
    pixels = round(content * 13 / 8)
    return "\n".join(lines) + "\n", pixels


LAUNCH_SCREEN = """# LabelLaunchScreen: an empty page; the screen builds its radio buttons or
# check boxes at run time from the enumeration its configuration names.
dialog 9736 "Dialog" 0 0 325 361
  style 0x80C800C8
  font 8 "MS Shell Dlg"
end
"""

HEADER = """# {title}
#
# Generated from the tables of device/screens/layout/block_screens.py (run it
# again after editing a table). Every data control has a static label at its
# left keyed after its item; read-only controls are stored with access 0 and
# disabled; group boxes carry their captions and the ids the screens subclass.
"""


def out_dir():
    """The folder the templates go to: device/screens, or the one named after --out."""
    if "--out" in sys.argv:
        return sys.argv[sys.argv.index("--out") + 1]
    return SCREENS


def main():
    keys = set()
    block, dependent = all_screens()
    outputs = {"BlockParameterScreens.dlg": ("The block parameter screens: characteristics, standard and custom "
                                             "parameters of the four blocks.", block),
               "DependentChoiceScreens.dlg": ("The screens whose choice lists follow another value: monitors, "
                                              "display lines, sensors and the invalid-configuration screen.",
                                              dependent)}
    report = []
    for file, (title, screens) in outputs.items():
        text = HEADER.format(title=title)
        for s in screens:
            body, pixels = render(s, keys)
            text += "\n" + body
            report.append((s["name"], pixels, s["extent"]))
        if "--keys" not in sys.argv and "--captions" not in sys.argv:
            with open(os.path.join(out_dir(), file), "w") as f:
                f.write(text)
    if "--keys" not in sys.argv and "--captions" not in sys.argv:
        with open(os.path.join(out_dir(), "LabelLaunchScreen.dlg"), "w") as f:
            f.write(LAUNCH_SCREEN)
    defined = set(re.findall(r'<string name="([^"]+)"', open(STRINGS, encoding="utf-8").read()))
    if "--captions" in sys.argv:
        # The check boxes show their item's label: the caption the table gives each.
        for key, caption in sorted(CHECK_CAPTIONS.items()):
            print(f"{key}\t{caption}")
        return
    if "--keys" in sys.argv:
        for k in sorted(keys - defined):
            text = phrase(k).replace("&", "&amp;").replace("<", "&lt;")
            print(f'    <string name="{k}">{text}</string>')
    else:
        for name, pixels, ext in report:
            print(f"{name}: content {pixels} px tall, content extent {ext}")


if __name__ == "__main__":
    main()
