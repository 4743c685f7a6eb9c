// Russian: the texts seen first are translated; every other key keeps its English text.
import { en, type MessageTable } from './en';

export const ru: MessageTable = {
  ...en,
  'app.preparing': 'Подготовка терминала…',
  'app.bootFailed': 'Не удалось запустить Tarnwick',
  'app.noTabs': 'Нет открытых вкладок',
  'common.cancel': 'Отмена',
  'common.save': 'Сохранить',
  'common.open': 'Открыть',
  'common.enable': 'Включить',
  'settings.title': 'Настройки',
  'settings.appearance': 'Внешний вид',
  'settings.language': 'Язык',
  'settings.languageHint':
    'По умолчанию используется язык интерфейса системы; вместо неподдерживаемых языков — английский',
  'settings.languageSystem': 'Как в системе',
  'settings.selectLanguageAria': 'Выбрать язык интерфейса',
  'settings.theme': 'Тема',
  'settings.themeSystem': 'Как в системе',
  'settings.about': 'О программе',
  'settings.aboutProduct': 'Продукт',
  'settings.aboutVersion': 'Версия',
  'settings.aboutPublisher': 'Издатель',
  'settings.aboutHomepage': 'Сайт',
  'sidebar.label': 'Рабочие области',
  'sidebar.add': 'Новая рабочая область',
  'pane.restart': 'Перезапустить',
  'pane.exited': 'Оболочка этой панели завершила работу',
};
