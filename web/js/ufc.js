// The F/A-18C UFC's windows from the UFC text the program sends: "name,value,name,value,..."
// of the simulator's UFC elements (an element without a value is "NULL").
const SCRATCH_GLYPHS = { _: "-", "~": "2", "`": "1" };

export function parseUfcText(text) {
  const parts = String(text ?? "").split(",");
  const values = {};
  for (let i = 0; i + 1 < parts.length; i += 2) values[parts[i]] = parts[i + 1] === "NULL" ? "" : parts[i + 1];
  return values;
}

// The UFC font draws a few characters of the scratchpad strings as others.
function scratch(text) {
  return [...(text ?? "")].map((c) => SCRATCH_GLYPHS[c] ?? c).join("");
}

// What the windows show: the scratchpad, the two channel windows and the five option windows
// (each with its cueing colon when the option is selected).
export function ufcWindows(values) {
  const options = [];
  for (let n = 1; n <= 5; n++)
    options.push({ text: values[`UFC_OptionDisplay${n}`] ?? "", cued: (values[`UFC_OptionCueing${n}`] ?? "") !== "" });
  return {
    scratchpad: `${scratch(values.UFC_ScratchPadString1Display)}${scratch(values.UFC_ScratchPadString2Display)}`,
    number: values.UFC_ScratchPadNumberDisplay ?? "",
    comm1: values.UFC_Comm1Display ?? "",
    comm2: values.UFC_Comm2Display ?? "",
    options,
  };
}
