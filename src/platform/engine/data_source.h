#pragma once

#include <QList>

namespace Engine {

class Dataset;
class DataSource;
class Field;

// What a data-aware control or grid is told about its dataset. Each hook has
// an empty default so a link overrides only what it shows.
class DataLink
{
public:
    virtual ~DataLink();

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    Dataset *dataset() const;

    // The dataset opened or closed.
    virtual void activeChanged() {}
    // The whole record set may differ (refresh, new range, reopened).
    virtual void dataSetChanged() {}
    // The current record moved.
    virtual void dataSetScrolled() {}
    // A field of the current record (or every field, when field is null) changed.
    virtual void recordChanged(Field *field) { (void)field; }
    // Edit or insert state began or ended.
    virtual void editingChanged() {}
    // Before a post: write what the control holds into its field.
    virtual void updateData() {}

private:
    DataSource *m_source = nullptr;
};

// Connects a dataset to its links; a dataset may have several sources.
class DataSource
{
public:
    explicit DataSource(Dataset *dataset = nullptr);
    ~DataSource();

    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    Dataset *dataset() const { return m_dataset; }
    void setDataset(Dataset *dataset);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const QList<DataLink *> &links() const { return m_links; }

private:
    friend class DataLink;
    friend class Dataset;

    Dataset *m_dataset = nullptr;
    QList<DataLink *> m_links;
    bool m_enabled = true;
};

} // namespace Engine
