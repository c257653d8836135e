// The page's texts in the browser's language (English or Korean), from the program's own
// string table (/data/texts.json).
export function pickLanguage(languages) {
  for (const tag of languages ?? []) {
    const primary = String(tag).toLowerCase().split("-")[0];
    if (primary === "ko") return "ko";
    if (primary === "en") return "en";
  }
  return "en";
}

export async function loadTexts(languages = navigator.languages) {
  const language = pickLanguage(languages);
  try {
    const response = await fetch("data/texts.json");
    const all = await response.json();
    return { language, text: (key) => all[language]?.[key] ?? all.en?.[key] ?? key };
  } catch {
    return { language, text: (key) => key };
  }
}

// Puts each element's text named by its data-text-key.
export function applyTexts(root, text) {
  for (const element of root.querySelectorAll("[data-text-key]")) element.textContent = text(element.dataset.textKey);
}
